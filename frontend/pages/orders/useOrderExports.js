// Packing on the server and every export of the page: one order's archive, the ticked orders'
// archives, one afterbuy line's archive, the memo table and single pictures. Each ends as a task
// of the download service, in the account's default folder or one chosen in the download dialog.
import { ElMessage } from 'element-plus'
import { resultOf } from '@/services/orderProtocol.js'
import { downloadService } from '@/services/downloadService.js'
import { DownloadConfigStorage } from '@/services/downloadConfigStorage.js'
import { settings } from '@/settings.js'
import { lineArchiveName, lineArchiveUrl, memoTableFile, orderArchiveName, orderArchiveUrl } from './archiveNames.js'
import { pictureDownload } from './orderPictures.js'
import { reportOutcome, withOverlay } from './orderPageContext.js'

const apiBase = () => window.VUE_APP_BASE_API ?? settings.VUE_APP_BASE_API
const reasonOf = (error) => (error && typeof error.message === 'string' ? error.message : String(error))

export function useOrderExports(context, list, downloadDialog) {
  // The store stays its own chunk, loaded on first use; overlapping first uses share one load.
  let storeLoad = null
  const store = () => (storeLoad ??= import('@/stores/download.js').then(({ useDownloadStore }) => useDownloadStore()))

  async function chooseExportFolder(entries) {
    const folder = await DownloadConfigStorage.getDefaultDownloadPath(context.accountKey)
    if (folder) return folder
    const answer = await downloadDialog.value.showDialog({
      orderList: entries,
      defaultPath: await DownloadConfigStorage.getDownloadPathOrFallback(),
    })
    return answer.canceled ? null : answer.directoryPath
  }

  async function addStoreTask(result, orderId, fileName, url, orderIds = []) {
    ;(await store()).addTask({ id: result.taskId, orderId, fileName, url, orderIds, userinfo: context.account })
  }

  async function handleAddResult(result, orderId, fileName, url, orderIds) {
    if (!result?.success) {
      ElMessage.error(result?.message || '未知错误')
      return
    }
    await addStoreTask(result, orderId, fileName, url, orderIds)
    ElMessage.success('已添加到下载列表')
  }

  const queue = (orderId, fileName, url, savePath) =>
    downloadService.addDownloadTask({ orderId, fileName, url, savePath, userinfo: context.account })

  async function queueAndReport(orderId, fileName, url, savePath, orderIds) {
    await handleAddResult(await queue(orderId, fileName, url, savePath), orderId, fileName, url, orderIds)
  }

  function packOrder(tid) {
    return withOverlay('图片打包中，请稍后', async () => {
      let result
      try {
        result = await context.send('VYN_ORDER_ZIP', { tid, seller_id: context.sellerId })
      } catch (error) {
        console.error('打包请求失败:', error)
        result = null
      }
      if (!reportOutcome('VYN_ORDER_ZIP', result)) return
      ElMessage.success('订单正打包中，请稍后刷新页面重新查看')
      await list.refreshOrder(tid)
      list.followPacking(tid)
    })
  }

  function exportOrderArchive(tid) {
    return withOverlay('导出图片中...', async () => {
      let name
      try {
        name = orderArchiveName(list.findOrder(tid))
      } catch (error) {
        console.error('导出图片失败:', error)
        ElMessage.error('导出图片失败')
        return
      }
      if (!name) return ElMessage.warning('无法生成图片名称')
      try {
        const fileName = `${name}.zip`
        const url = orderArchiveUrl(apiBase(), tid)
        const folder = await chooseExportFolder({ fileName, orderId: tid })
        if (!folder) return
        await queueAndReport(tid, fileName, url, folder)
      } catch (error) {
        ElMessage.error(`下载失败: ${reasonOf(error)}`)
      }
    })
  }

  function exportCheckedArchives() {
    if (list.checkedOrders.value.length === 0) return ElMessage.warning('请至少勾选一条订单')
    return withOverlay('导出图片中...', async () => {
      let entries
      try {
        entries = list.checkedOrders.value
          .map((tid) => list.findOrder(tid))
          .filter((order) => order && order.c2btype === 'vyn' && order.imgzip)
          .map((order) => ({ orderId: order.tid, fileName: orderArchiveName(order) }))
          .filter((entry) => entry.fileName)
      } catch (error) {
        console.error('导出图片失败:', error)
        return ElMessage.error('导出图片失败')
      }
      if (entries.length === 0) return ElMessage.warning('没有符合条件的订单可导出')
      try {
        const folder = await chooseExportFolder(entries)
        if (!folder) return
        for (const { orderId, fileName } of entries) {
          queueAndReport(orderId, `${fileName}.zip`, orderArchiveUrl(apiBase(), orderId), folder).catch((error) =>
            ElMessage.error(`下载失败: ${reasonOf(error)}`),
          )
        }
      } catch (error) {
        ElMessage.error(`下载失败: ${reasonOf(error)}`)
      }
    })
  }

  function exportLineArchive(tid, line) {
    return withOverlay('导出图片中...', async () => {
      let name
      try {
        name = lineArchiveName(list.findOrder(tid), line.oid)
      } catch (error) {
        console.error('导出图片失败:', error)
        return ElMessage.error('导出图片失败')
      }
      if (!name) return ElMessage.warning('无法生成图片名称')
      try {
        const fileName = `${name}.zip`
        const url = lineArchiveUrl(apiBase(), tid, line.oid)
        const folder = await chooseExportFolder({ fileName, orderId: tid })
        if (!folder) return
        const result = await queue(tid, fileName, url, folder)
        if (!result?.success) return ElMessage.error(result?.message || '未知错误')
        await addStoreTask(result, tid, fileName, url)
        ElMessage.success('下载任务已开始')
        ElMessage.success('已添加到下载列表')
      } catch (error) {
        console.error('导出单行图片失败:', error)
        ElMessage.error('下载失败')
      }
    })
  }

  function exportMemoTable() {
    const ticked = [...list.checkedOrders.value]
    if (ticked.length === 0) return ElMessage.warning('请至少勾选一条订单')
    return withOverlay('导出表格中...', async () => {
      let result
      try {
        result = await context.send('SELLER_EXPORT_VYN_MEMO', { tid_list: ticked })
      } catch (error) {
        console.error('表格导出请求失败:', error)
        result = null
      }
      if (!reportOutcome('SELLER_EXPORT_VYN_MEMO', result)) return
      try {
        const { url, fileName, orderId } = memoTableFile(settings.MEMO_TABLE_BASE_URL, resultOf(result).data?.url)
        const folder = await chooseExportFolder({ fileName, orderId })
        if (!folder) return
        await queueAndReport(orderId, fileName, url, folder, ticked)
      } catch (error) {
        ElMessage.error(`下载失败: ${reasonOf(error)}`)
      }
    })
  }

  // The order id is the picture's own order, so its download record names the order it belongs to.
  async function downloadPicture(shownUrl, index, line, entry, tid) {
    try {
      const { url, fileName } = pictureDownload(shownUrl, index, line.oid, entry.copy)
      const folder = await chooseExportFolder({ fileName, orderId: tid })
      if (!folder) return
      await queueAndReport(tid, fileName, url, folder)
    } catch (error) {
      ElMessage.error(`下载失败: ${reasonOf(error)}`)
    }
  }

  return { packOrder, exportOrderArchive, exportCheckedArchives, exportLineArchive, exportMemoTable, downloadPicture }
}
