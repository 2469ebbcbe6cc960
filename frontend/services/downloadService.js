// The pages' way to the native download manager: queue and start downloads, reveal a finished one,
// follow "download-progress", and drop finished downloads from an account's history. Every
// operation answers a result object; none throws.
import { invoke } from '../shell/bridge.js'
import { emit, listen } from '../shell/event.js'
import { reasonOf } from './dataFiles.js'
import { DownloadConfigStorage } from './downloadConfigStorage.js'
import { accountWithoutTokens } from './downloadRecords.js'

export const DELETE_TASK_FLOAT_EVENT = 'deleteTask-float'
export const DOWNLOAD_PROGRESS_EVENT = 'download-progress'

// The folder an archive at folder/name.zip unpacks into: folder/name. Only the file's own ending
// counts, so a folder such as "x.zip.d" stays as it is.
export function unpackedFolder(zipPath) {
  return typeof zipPath === 'string' && /[^/]\.zip$/i.test(zipPath) ? zipPath.slice(0, -'.zip'.length) : null
}

// What "打开" reveals, in turn until one exists: the folder the archive was unpacked into, unless
// the unpacking failed, then the downloaded file itself.
export function openedPaths(task) {
  const folder = task.autoZip && task.extracted !== false ? unpackedFolder(task.file_path) : null
  return folder ? [folder, task.file_path] : [task.file_path]
}

async function startDownloadTask(taskId) {
  try {
    await invoke('start_download', { taskId })
    return { success: true, message: '下载已开始' }
  } catch (error) {
    console.error('开始下载失败:', error)
    return { success: false, message: `开始下载失败: ${reasonOf(error)}` }
  }
}

async function addDownloadTask({ fileName, url, savePath, userinfo }) {
  console.log('添加下载任务:', url, fileName, savePath)
  try {
    const taskId = await invoke('add_download_task', {
      url,
      fileNameDown: fileName,
      userinfo: accountWithoutTokens(userinfo),
      saveDir: savePath,
    })
    await startDownloadTask(taskId)
    return { success: true, taskId, message: '下载任务已添加' }
  } catch (error) {
    console.error('添加下载任务失败:', error)
    return { success: false, taskId: null, message: `添加任务失败: ${reasonOf(error)}` }
  }
}

// The native side refuses a path that does not exist ("文件不存在: " + path): when none does, the
// message names each one missing.
async function openDownloadedFile(task) {
  const reasons = []
  for (const path of openedPaths(task)) {
    try {
      await invoke('open_file_in_directory', { path })
      return { success: true, message: '文件已打开' }
    } catch (error) {
      reasons.push(reasonOf(error))
    }
  }
  console.error('打开文件失败:', reasons.join('；'))
  return { success: false, message: `打开文件失败: ${reasons.join('；')}` }
}

// The float window drops the entry only once the history no longer holds it.
async function removeFromHistory(taskId, key, notice) {
  try {
    if (!(await DownloadConfigStorage.removeDownloadHistory(taskId, key))) throw new Error('移除下载历史失败')
    emit(DELETE_TASK_FLOAT_EVENT, notice).catch(() => {})
    return { success: true, message: '任务已删除' }
  } catch (error) {
    console.error('删除任务失败:', error)
    return { success: false, message: `删除任务失败: ${reasonOf(error)}` }
  }
}

const deleteHistoryTask = (taskId, key) => removeFromHistory(taskId, key, { type: 'one', data: { nick: key, taskId } })

const clearHistoryTasks = (key) => removeFromHistory('all', key, { type: 'all', data: { nick: key } })

// Resolves to the function that stops listening.
function onDownloadProgress(callback) {
  return listen(DOWNLOAD_PROGRESS_EVENT, (event) => callback(event.payload))
}

export const DownloadService = Object.freeze({
  addDownloadTask,
  startDownloadTask,
  openDownloadedFile,
  deleteHistoryTask,
  clearHistoryTasks,
  onDownloadProgress,
})

export const downloadService = DownloadService
