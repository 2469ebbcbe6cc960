// The body of an async function run inside the application's page: `count` downloads of `url` into
// `dir` (inside the home folder), `atOnce` at a time, each task and its file deleted once its
// "download-progress" event says it has ended. Answers how many ended otherwise than Completed, and how.
const [url, dir, count, atOnce] = arguments
const ipc = (cmd, args) => window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args })).then(JSON.parse)
if (!window.__soakEnded) {
  window.__soakEnded = new Map()
  window.addEventListener('quillora-app-event', (event) => {
    if (event.detail.event !== 'download-progress') return
    const task = event.detail.payload
    if (task.status === 'Completed' || typeof task.status === 'object') window.__soakEnded.get(task.id)?.(task)
  })
}

let failed = 0
const reasons = new Set()
async function one() {
  const id = await ipc('add_download_task', { url, fileNameDown: 'soak.bin', userinfo: null, saveDir: dir })
  const ended = await new Promise((resolve) => {
    window.__soakEnded.set(id, resolve)
    ipc('start_download', { taskId: id })
  })
  window.__soakEnded.delete(id)
  if (ended.status !== 'Completed') {
    failed++
    reasons.add(JSON.stringify(ended.status))
  }
  await ipc('delete_download_task', { taskId: id })
  await ipc('delete_file_safe', { path: ended.file_path })
}

let next = 0
const lane = async () => {
  while (next < count) {
    next++
    await one()
  }
}
await Promise.all(Array.from({ length: atOnce }, lane))
return { failed, reasons: [...reasons] }
