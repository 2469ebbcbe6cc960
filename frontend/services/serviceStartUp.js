// The main window's services, started one after the other: deep-link registration, the automatic
// download timers, the download store with its one "download-progress" listener, then the token
// refresh, which runs on by itself. A step that fails is logged and the next one still starts.
import { autoDownloadService } from './autoDownloadService.js'
import { completionListener } from './downloadCompletion.js'
import { DownloadService } from './downloadService.js'
import { registerProtocol } from './signIn.js'
import { getTokenRefreshService } from './tokenRefreshService.js'

async function step(failureText, run) {
  try {
    return await run()
  } catch (error) {
    console.error(failureText, error)
    return undefined
  }
}

// Answers the function that ends the download listener (nothing to end when it could not start).
export async function startMainWindowServices() {
  await step('协议注册失败:', registerProtocol)

  const started = await step('自动下载启动失败:', () => autoDownloadService.start())
  console.log('自动下载启动结果:', started === true)

  const store = await step('下载存储加载失败:', async () => (await import('../stores/download.js')).useDownloadStore())
  const stopListening = store
    ? await step('下载监听设置失败:', () => DownloadService.onDownloadProgress(completionListener(store)))
    : undefined

  step('Token刷新服务启动失败:', () => getTokenRefreshService().init())
  return stopListening ?? (() => {})
}
