// What the main window does when a download finishes, once per task: the history entry, the marks
// on the order server, and the automatic unpacking of design archives. Also the archive helpers.
import { useAccountStore } from '@/stores/account.js'
import { invoke } from '../shell/bridge.js'
import { accountKey } from './accountKey.js'
import { DownloadConfigStorage } from './downloadConfigStorage.js'
import { CONNECTION_KEYS, orderServerSession } from './orderServerSession.js'
import { buildRequest } from './orderProtocol.js'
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

async function mark(command, data, userinfo, failureText) {
  try {
    const token = await accessTokenOf(userinfo)
    await marksSession.send(buildRequest(command, data, token))
    return true
  } catch (error) {
    console.error(failureText, error)
    return false
  }
}

export async function markImageAsDownloaded(orderId, userinfo) {
  if (await mark('DOWNLOAD_ORDER_PIC', { tid: orderId }, userinfo, 'Failed to mark image as downloaded:')) {
    notifyDownloadStatus(orderId, 'img')
  }
}

export async function markTableAsDownloaded(orderIds, userinfo) {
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

// An archive at folder/name.zip unpacks into folder/name (its own subfolder name inside), and the
// archive goes once the extractor has answered a summary.
export async function extractAfterDownload(task, options = {}) {
  const { extractTo = '', deleteZipAfterExtract = true, overwriteFiles = false, createSubdir = true } = options
  const zipPath = task.file_path
  console.log('🔄 开始处理下载完成后的解压:', zipPath)
  if (!String(task.fileName ?? '').toLowerCase().endsWith('.zip')) {
    console.log('⚠️ 文件不是ZIP格式，跳过解压:', task.fileName)
    return { success: false, skipped: true, reason: '不是ZIP文件', file: zipPath }
  }
  try {
    const target = extractTo || zipPath.replace('.zip', '')
    const summary = await extractZip(zipPath, target, overwriteFiles, createSubdir)
    console.log('✅ ZIP解压完成:', summary)
    if (deleteZipAfterExtract) {
      invoke('delete_file_safe', { path: zipPath }).catch((error) => console.warn('⚠️ 删除ZIP文件失败:', error))
    }
    return { success: true, message: '解压成功', originalZip: zipPath, extractedTo: target, result: summary }
  } catch (error) {
    console.error('❌ 下载后解压失败:', error)
    return { success: false, error: error?.message || '解压失败', originalZip: zipPath }
  }
}

export async function autoExtractDownloadedZip(task, key, switches) {
  if (switches[key] !== true) return
  try {
    console.log('🔄 开始自动解压ZIP文件:', task.fileName)
    const outcome = await extractAfterDownload(task, { deleteZipAfterExtract: true, overwriteFiles: false, createSubdir: true })
    if (outcome.success) console.log('✅ ZIP文件解压成功:', outcome.extractedTo)
    else if (outcome.skipped) console.log('⚠️ 跳过非ZIP文件:', task.fileName)
    else console.error('❌ ZIP文件解压失败:', outcome.error)
  } catch (error) {
    console.error('❌ 自动解压处理失败:', error)
  }
}

// The "download-progress" listener of the main window: keeps the store current and handles each
// task's completion once, on its first event at 100 % or more.
export function completionListener(store) {
  const handledTaskIds = new Set()
  return (payload) => {
    console.log('📥 收到下载更新事件:', payload)
    store.updateTask(payload.id, payload)
    if (!(payload.progress >= 100) || handledTaskIds.has(payload.id)) return
    handledTaskIds.add(payload.id)
    if (!store.getTask(payload.id)) return
    const key = accountKey(store.getTask(payload.id).userinfo)
    const switches = readAutoZipSwitches()
    store.updateTask(payload.id, { autoZip: switches[key] })
    const task = store.getTask(payload.id)
    DownloadConfigStorage.addDownloadHistory(task, key)
    const fileName = String(task.fileName ?? '')
    if (fileName.includes('.zip')) {
      markImageAsDownloaded(task.orderId, task.userinfo)
      autoExtractDownloadedZip(task, key, switches)
    }
    if (fileName.includes('.xlsx') && task.orderIds?.length > 0) {
      markTableAsDownloaded(task.orderIds, task.userinfo)
    }
  }
}
