// The native download manager, archive and file commands and the event facility, added to a fake
// native side (fakeNative.js). Tasks live in a table by id; `progress` plays a "download-progress"
// event into the page the way the native side delivers it.
import { APP_EVENT } from '@/shell/event.js'

export function addFakeDownloads(native) {
  const downloads = {
    tasks: new Map(),
    emitted: [],
    listening: new Set(),
    files: new Set(),
    // Archives whose entries fail to unpack: the extractor still answers, with its error summary.
    damaged: new Set(),
    // Archives whose files the target folder already holds: the extractor skips each of them.
    clashing: new Set(),
    // The event of a task's record with `changes` laid over it; the record keeps them.
    progress(id, changes = {}) {
      const task = { ...downloads.tasks.get(id), ...changes }
      downloads.tasks.set(id, task)
      deliver('download-progress', task)
      return task
    },
  }
  let added = 0

  const deliver = (event, payload) => {
    if (!downloads.listening.has(event)) return
    window.dispatchEvent(new CustomEvent(APP_EVENT, { detail: { event, payload } }))
  }

  native.handle('add_download_task', ({ url, fileNameDown, userinfo, saveDir }) => {
    if (!saveDir) throw '保存目录不能为空'
    added += 1
    const id = `00000000-0000-4000-8000-${String(added).padStart(12, '0')}`
    const task = {
      id, url, file_path: `${saveDir}/${fileNameDown}`, file_name: url.split('/').pop(), total_bytes: 0,
      final_file_name_actual: fileNameDown, downloaded_bytes: 0, speed: 0, progress: 0, status: 'Pending',
      start_time: null, end_time: null, error_message: null, supports_resume: false, content_type: null, userinfo,
    }
    downloads.tasks.set(id, task)
    return id
  })
  native.handle('start_download', ({ taskId }) => {
    if (!downloads.tasks.has(taskId)) throw '任务不存在'
    downloads.tasks.get(taskId).status = 'Downloading'
    return null
  })
  native.handle('extract_zip_file', ({ zipPath }) => {
    if (!downloads.files.has(zipPath)) throw `无法打开ZIP文件: ${zipPath}`
    if (downloads.damaged.has(zipPath)) return '⚠️ 解压完成但有错误！解压 1 个文件，跳过 0 个文件，错误: 1 个'
    if (downloads.clashing.has(zipPath)) return '✅ 解压完成！解压 0 个文件，跳过 2 个文件'
    return '✅ 解压完成！解压 2 个文件，跳过 0 个文件'
  })
  native.handle('delete_file_safe', ({ path }) => {
    downloads.files.delete(path)
    return true
  })
  native.handle('open_file_in_directory', ({ path }) => {
    if (!downloads.files.has(path)) throw `文件不存在: ${path}`
    return null
  })
  native.handle('plugin:event|listen', ({ event }) => {
    downloads.listening.add(event)
    return downloads.listening.size
  })
  native.handle('plugin:event|unlisten', ({ event }) => {
    downloads.listening.delete(event)
    return null
  })
  native.handle('plugin:event|emit', ({ event, payload }) => {
    downloads.emitted.push({ event, payload })
    deliver(event, payload)
    return null
  })
  return downloads
}
