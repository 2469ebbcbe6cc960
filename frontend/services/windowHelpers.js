// Bringing up the two windows from script, sizing the calling window in logical pixels, and the
// window's notice of orders just marked downloaded.
import { reactive } from 'vue'
import { invoke } from '../shell/bridge.js'
import { createWindow, getAllWindows, getCurrentWindow } from '../shell/window.js'

export const FLOAT_POSITION_KEY = 'float_ball_window_position'

// The float window's page; its route name is "float".
export const FLOAT_HASH = '#/float'

// Creation options are logical pixels.
export const FLOAT_WINDOW_OPTIONS = Object.freeze({
  label: 'float',
  url: '/#/float',
  title: '悬浮球',
  width: 160,
  height: 40,
  x: 500,
  y: 200,
  resizable: false,
  maximizable: false,
  minimizable: false,
  alwaysOnTop: true,
  decorations: false,
  skipTaskbar: true,
  transparent: true,
  hiddenTitle: true,
  shadow: false,
  visible: true,
})

export const MAIN_WINDOW_OPTIONS = Object.freeze({
  label: 'main',
  url: '/#/',
  title: 'Quillora',
  width: 1500,
  height: 800,
  minWidth: 1500,
  minHeight: 800,
  resizable: true,
  center: true,
  visible: true,
  decorations: true,
  alwaysOnTop: true,
  skipTaskbar: false,
})

// Physical pixels, where an existing float window is put back.
const FLOAT_RESET_POSITION = Object.freeze({ x: 500, y: 200 })
const MAIN_ON_TOP_MS = 100
const NEW_MAIN_ON_TOP_MS = 500

async function findWindow(label) {
  const windows = await getAllWindows()
  return windows.find((window) => window.label === label)
}

// Brief always-on-top, so the window comes forward over others, then back to normal.
function dropAlwaysOnTopAfter(window, ms) {
  setTimeout(() => {
    window.setAlwaysOnTop(false).catch(() => {})
  }, ms)
}

export async function openMainWindow() {
  try {
    const main = await findWindow('main')
    if (main) {
      if (await main.isMinimized()) await main.unminimize()
      if (!(await main.isVisible())) await main.show()
      await main.setAlwaysOnTop(true)
      await main.setFocus()
      dropAlwaysOnTopAfter(main, MAIN_ON_TOP_MS)
      return main
    }
    const created = createWindow(MAIN_WINDOW_OPTIONS)
    created.once('created', () => dropAlwaysOnTopAfter(created, NEW_MAIN_ON_TOP_MS))
    return created
  } catch (error) {
    console.error('打开主窗口失败：', error)
    throw error
  }
}

export async function openFloatBall(keepPosition = false) {
  try {
    if (keepPosition !== true) localStorage.removeItem(FLOAT_POSITION_KEY)
    const float = await findWindow('float')
    if (float && keepPosition !== true) {
      if (await float.isMinimized()) await float.unminimize()
      await float.setAlwaysOnTop(true)
      await float.setPosition(FLOAT_RESET_POSITION)
      if (!(await float.isVisible())) await float.show()
      await float.setFocus()
      return float
    }
    // With keepPosition and an open float window the native side refuses the label: the
    // existing window stays as it is and only the failure is logged.
    const created = createWindow(FLOAT_WINDOW_OPTIONS)
    created.once('created', async () => {
      try {
        await invoke('set_macos_window_transparent', { window: created })
      } catch (error) {
        console.warn('设置 macOS 透明失败（非 macOS 系统可忽略）:', error)
      }
    })
    created.once('error', (event) => console.error('悬浮球窗口创建失败:', event.payload))
    return created
  } catch (error) {
    console.error('打开悬浮球失败：', error)
    throw error
  }
}

export async function setWindowSize(width, height) {
  try {
    const current = getCurrentWindow()
    const scale = await current.scaleFactor()
    await current.setSize({ width: Math.trunc(width * scale), height: Math.trunc(height * scale) })
  } catch (error) {
    console.error('设置窗口尺寸失败：', error)
  }
}

// The last order whose archive ("img") or memo table ("temp") was marked downloaded in this window;
// the timestamp tells two equal marks apart.
export const downloadStatusBus = reactive({ downloadStatusUpdated: null })

export function notifyDownloadStatus(orderId, type) {
  downloadStatusBus.downloadStatusUpdated = { orderId, type, timestamp: Date.now() }
}
