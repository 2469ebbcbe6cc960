// What the main window does when a download finishes, once per task: the history entry, the marks
// on the order server, and the automatic unpacking of design archives. Also the archive helpers.
import { useAccountStore } from '@/stores/account.js'
import { invoke } from '../shell/bridge.js'
import { accountKey } from './accountKey.js'
import { DownloadConfigStorage } from './downloadConfigStorage.js'
import { unpackedFolder } from './downloadService.js'
import { CONNECTION_KEYS, orderServerSession } from './orderServerSession.js'
import { buildRequest, resultOf } from './orderProtocol.js'
import { notifyDownloadStatus } from './windowHelpers.js'

export const AUTO_ZIP_KEY = 'autoZipLoacl'

const marksSession = orderServerSession(CONNECTION_KEYS.downloadMarks)

// {accountKey: boolean}; nothing is on when the key is absent or does not parse.
export function readAutoZipSwitches() {
  try {
    const switches = JSON.parse(localStorage.getItem(AUTO_ZIP_KEY))
    return switches && typeof switches === 'object' ? switches : {}
  } catch {
    return {}
  }
}

// A burst of completions before the accounts are loaded waits for one load, not one each.
let accountsLoad = null

// Download records carry no tokens: the mark takes the account's from the account store.
async function accessTokenOf(userinfo) {
  const store = useAccountStore()
  const key = accountKey(userinfo)
  if (!store.accounts[key]) {
    accountsLoad ??= store.loadAccounts().finally(() => {
      accountsLoad = null
    })
    await accountsLoad
  }
  const account = store.accounts[key]
  if (!account) throw new Error(`账号 ${key} 不存在`)
  return account.access_token
}

// True only when the server says it took the mark; a refusal is logged with the server's reason.
async function mark(command, data, userinfo, failureText) {
  try {
    const token = await accessTokenOf(userinfo)
    const result = await marksSession.send(buildRequest(command, data, token))
    const r = resultOf(result)
    if (r?.success === true) return true
    console.error(failureText, r?.errorMessage || result?.error || '服务器未确认标记')
    return false
  } catch (error) {
    console.error(failureText, error)
    return false
  }
}

// Orders whose archive mark is on its way or was taken, in this window: a sweep that still lists
// such an order (its list was read before the mark) does not mark it again.
const imageMarks = new Map()

// `entered`: the history write of the download, which the mark waits for (whatever its outcome).
export async function markImageAsDownloaded(orderId, userinfo, entered) {
  const key = String(orderId)
  imageMarks.set(key, 'sending')
  await entered
  const marked = await mark('DOWNLOAD_ORDER_PIC', { tid: orderId }, userinfo, 'Failed to mark image as downloaded:')
  if (marked) {
    imageMarks.set(key, 'marked')
    notifyDownloadStatus(orderId, 'img')
  } else {
    imageMarks.delete(key)
  }
  return marked
}

// The sweep's next try for an archive already downloaded whose mark the server refused or never
// got. Answers whether a mark was sent.
export function retryImageMark(orderId, userinfo) {
  if (imageMarks.has(String(orderId))) return false
  console.log('🔁 再次标记已下载的订单:', orderId)
  markImageAsDownloaded(orderId, userinfo)
  return true
}

export async function markTableAsDownloaded(orderIds, userinfo, entered) {
  await entered
  if (await mark('SELLER_SAVE_EXPORTMEMO', { tid_list: orderIds }, userinfo, 'Failed to mark table as downloaded:')) {
    notifyDownloadStatus(orderIds, 'temp')
  }
}

export async function extractZip(zipPath, extractTo, overwrite = false, createSubdir = true) {
  console.log('🔄 开始解压ZIP文件:', zipPath)
  try {
    const summary = await invoke('extract_zip_file', { zipPath, extractTo, overwrite, createSubdir })
    console.log('✅ 解压成功:', summary)
    return summary
  } catch (error) {
    console.error('❌ 解压失败:', error)
    throw error
  }
}

// The extractor answers its summary also when entries failed ("⚠️ 解压完成但有错误！…"); only
// "✅ 解压完成！…" tells of a whole archive unpacked.
const unpackedWhole = (summary) => typeof summary === 'string' && summary.startsWith('✅')

// Entries not written because their names were taken ("跳过 n 个文件"): the folder holds other
// files under those names, such as those of an earlier archive of the same name. The archive is
// then the only copy of its own files.
const skippedEntries = (summary) => Number(/跳过 (\d+) 个文件/.exec(summary)?.[1] ?? 0)

// The archive goes, without the caller waiting, once `mayDelete` (when given) answers true.
function deleteArchive(zipPath, mayDelete) {
  Promise.resolve(mayDelete ? mayDelete() : true)
    .then((may) => may && invoke('delete_file_safe', { path: zipPath }))
    .catch((error) => console.warn('⚠️ 删除ZIP文件失败:', error))
}

// An archive at folder/name.zip unpacks into folder/name (its own subfolder name inside), and the
// archive goes once it is unpacked whole; after any error, or when entries were skipped, it stays.
// `beforeDelete`: what must hold before the archive goes; it answers whether it may.
export async function extractAfterDownload(task, options = {}) {
  const { extractTo = '', deleteZipAfterExtract = true, overwriteFiles = false, createSubdir = true, beforeDelete } = options
  const zipPath = task.file_path
  console.log('🔄 开始处理下载完成后的解压:', zipPath)
  if (!String(task.fileName ?? '').toLowerCase().endsWith('.zip')) {
    console.log('⚠️ 文件不是ZIP格式，跳过解压:', task.fileName)
    return { success: false, skipped: true, reason: '不是ZIP文件', file: zipPath }
  }
  try {
    const target = extractTo || unpackedFolder(zipPath)
    if (!target) throw new Error(`无法确定解压目录: ${zipPath}`)
    const summary = await extractZip(zipPath, target, overwriteFiles, createSubdir)
    console.log('✅ ZIP解压完成:', summary)
    if (!unpackedWhole(summary)) {
      console.error('❌ 下载后解压失败:', summary)
      return { success: false, error: summary, originalZip: zipPath }
    }
    if (deleteZipAfterExtract && skippedEntries(summary) === 0) deleteArchive(zipPath, beforeDelete)
    return { success: true, message: '解压成功', originalZip: zipPath, extractedTo: target, result: summary }
  } catch (error) {
    console.error('❌ 下载后解压失败:', error)
    return { success: false, error: error?.message || '解压失败', originalZip: zipPath }
  }
}

// Answers the outcome of extractAfterDownload, or nothing when the switch is off or it failed.
export async function autoExtractDownloadedZip(task, key, switches, beforeDelete) {
  if (switches[key] !== true) return undefined
  try {
    console.log('🔄 开始自动解压ZIP文件:', task.fileName)
    const options = { deleteZipAfterExtract: true, overwriteFiles: false, createSubdir: true, beforeDelete }
    const outcome = await extractAfterDownload(task, options)
    if (outcome.success) console.log('✅ ZIP文件解压成功:', outcome.extractedTo)
    else if (outcome.skipped) console.log('⚠️ 跳过非ZIP文件:', task.fileName)
    else console.error('❌ ZIP文件解压失败:', outcome.error)
    return outcome
  } catch (error) {
    console.error('❌ 自动解压处理失败:', error)
    return undefined
  }
}

// How the unpacking ended, on the task and its history entry: the list tells a failure, and
// "打开" then reveals the archive, which stayed. The archive of one unpacked whole goes only once
// its entry says so, so that a quit in between leaves "打开" a way to the files.
async function recordExtraction(store, id, key, task, switches) {
  let recorded = null
  const record = (extracted) => {
    store.updateTask(id, { extracted })
    recorded = DownloadConfigStorage.updateDownloadHistory(id, { extracted }, key)
    return recorded
  }
  const outcome = await autoExtractDownloadedZip(task, key, switches, () => record(true))
  if (!outcome || outcome.skipped || recorded) return
  record(outcome.success)
}

// The history entry, the marks and the unpacking of one finished download.
function handleCompletion(store, id) {
  const key = accountKey(store.getTask(id).userinfo)
  const switches = readAutoZipSwitches()
  store.updateTask(id, { autoZip: switches[key] })
  const task = store.getTask(id)
  const fileName = String(task.fileName ?? '')
  // Until its unpacking has ended the history holds the archive as not unpacked: an application
  // quit midway then shows it so at the next start, the archive still beside the folder.
  const unpacking = switches[key] === true && fileName.includes('.zip') && fileName.toLowerCase().endsWith('.zip')
  // A marked order is one the next sweep passes by: its mark goes once the history holds the
  // download, so that a quit in between never leaves one that the list does not know of.
  const entered = DownloadConfigStorage.addDownloadHistory(unpacking ? { ...task, extracted: false } : task, key)
  if (fileName.includes('.zip')) {
    markImageAsDownloaded(task.orderId, task.userinfo, entered)
    recordExtraction(store, id, key, task, switches)
  }
  if (fileName.includes('.xlsx') && task.orderIds?.length > 0) {
    markTableAsDownloaded(task.orderIds, task.userinfo, entered)
  }
}

// The "download-progress" listener of the main window: keeps the store current and handles each
// task's completion once, on its "Completed" event (an event at 100 % may still say
// "Downloading" while the file is being finished). The events of a task can come before its
// caller has added it to the store: the last one is kept and applied once the task is added.
export function completionListener(store) {
  const handledTaskIds = new Set()
  const early = new Map()

  function apply(payload) {
    if (!store.updateTask(payload.id, payload)) {
      early.set(payload.id, payload)
      return
    }
    if (payload.status !== 'Completed' || handledTaskIds.has(payload.id)) return
    handledTaskIds.add(payload.id)
    handleCompletion(store, payload.id)
  }

  store.$onAction(({ name, after }) => {
    if (name !== 'addTask') return
    after((id) => {
      const payload = early.get(id)
      if (!payload) return
      early.delete(id)
      apply(payload)
    })
  })

  return (payload) => {
    console.log('📥 收到下载更新事件:', payload)
    apply(payload)
  }
}
