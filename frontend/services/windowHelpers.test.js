import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  FLOAT_POSITION_KEY,
  FLOAT_WINDOW_OPTIONS,
  openFloatBall,
  openMainWindow,
  setWindowSize,
} from './windowHelpers.js'
import { installFakeWindows, removeFakeWindows } from './testing/fakeWindows.js'

let native
let logged

const SAVED = JSON.stringify({ x: 900, y: 40, timestamp: 1 })

beforeEach(() => {
  vi.useFakeTimers()
  native = installFakeWindows()
  logged = []
  for (const level of ['log', 'warn', 'error']) {
    vi.spyOn(console, level).mockImplementation((...args) => logged.push([level, ...args]))
  }
  localStorage.setItem(FLOAT_POSITION_KEY, SAVED)
})

afterEach(() => {
  removeFakeWindows()
  vi.restoreAllMocks()
  vi.useRealTimers()
  localStorage.clear()
})

describe('openMainWindow', () => {
  it('restores, shows and focuses a minimised, hidden main window, on top for 100 ms', async () => {
    native.addWindow('main', { minimized: true, visible: false })
    const main = await openMainWindow()
    expect(main.label).toBe('main')
    expect(native.sent()).toEqual([
      ['get_all_windows', {}],
      ['is_minimized', { label: 'main' }],
      ['unminimize', { label: 'main' }],
      ['is_visible', { label: 'main' }],
      ['show', { label: 'main' }],
      ['set_always_on_top', { label: 'main', value: true }],
      ['set_focus', { label: 'main' }],
    ])
    const window = native.windows.get('main')
    expect(window).toMatchObject({ minimized: false, visible: true, onTop: true, focused: true })
    await vi.advanceTimersByTimeAsync(99)
    expect(window.onTop).toBe(true)
    await vi.advanceTimersByTimeAsync(1)
    expect(window.onTop).toBe(false)
  })

  it('neither unminimises nor shows a shown window, and logs and passes on a failure', async () => {
    native.addWindow('main')
    native.fail('plugin:window|set_always_on_top', 'lost')
    await expect(openMainWindow()).rejects.toBe('lost')
    expect(native.sent().map(([cmd]) => cmd)).toEqual(['get_all_windows', 'is_minimized', 'is_visible', 'set_always_on_top'])
    expect(logged).toContainEqual(['error', '打开主窗口失败：', 'lost'])
  })

  it('ignores a failing reset of always-on-top', async () => {
    native.addWindow('main')
    await openMainWindow()
    native.fail('plugin:window|set_always_on_top', 'gone')
    await vi.advanceTimersByTimeAsync(100)
    expect(logged).toEqual([])
  })

  it('creates a closed main window centred at 1500 x 800, on top for 500 ms after creation', async () => {
    const main = await openMainWindow()
    expect(main.label).toBe('main')
    expect(native.calls[1]).toEqual({
      cmd: 'plugin:webview|create_webview_window',
      args: {
        options: {
          label: 'main', url: '/#/', title: 'Quillora', width: 1500, height: 800, minWidth: 1500, minHeight: 800,
          resizable: true, center: true, visible: true, decorations: true, alwaysOnTop: true, skipTaskbar: false,
        },
      },
    })
    const window = native.windows.get('main')
    await vi.advanceTimersByTimeAsync(499)
    expect(window.onTop).toBe(true)
    await vi.advanceTimersByTimeAsync(1)
    expect(window.onTop).toBe(false)
  })

  it('logs and passes on a failed listing', async () => {
    native.fail('plugin:window|get_all_windows', 'no bridge')
    await expect(openMainWindow()).rejects.toBe('no bridge')
    expect(logged).toEqual([['error', '打开主窗口失败：', 'no bridge']])
  })
})

describe('openFloatBall', () => {
  it('creates the float window with its options, then clears its native background', async () => {
    const float = await openFloatBall()
    expect(float.label).toBe('float')
    expect(localStorage.getItem(FLOAT_POSITION_KEY)).toBeNull()
    expect(native.calls[1]).toEqual({
      cmd: 'plugin:webview|create_webview_window',
      args: {
        options: {
          label: 'float', url: '/#/float', title: '悬浮球', width: 160, height: 40, x: 500, y: 200,
          resizable: false, maximizable: false, minimizable: false, alwaysOnTop: true, decorations: false,
          skipTaskbar: true, transparent: true, hiddenTitle: true, shadow: false, visible: true,
        },
      },
    })
    expect(FLOAT_WINDOW_OPTIONS).toEqual(native.calls[1].args.options)
    await vi.advanceTimersByTimeAsync(0)
    expect(native.calls[2]).toEqual({ cmd: 'set_macos_window_transparent', args: { window: { label: 'float' } } })
    expect(logged).toEqual([])
  })

  it('only warns when the transparency command is refused', async () => {
    native.fail('set_macos_window_transparent', 'Failed to get NSWindow: the window has no native window yet')
    await openFloatBall(true)
    await vi.advanceTimersByTimeAsync(0)
    expect(logged).toEqual([
      ['warn', '设置 macOS 透明失败（非 macOS 系统可忽略）:', 'Failed to get NSWindow: the window has no native window yet'],
    ])
    expect(localStorage.getItem(FLOAT_POSITION_KEY)).toBe(SAVED)
  })

  it('brings an open float window back to (500, 200), on top, shown and focused', async () => {
    native.addWindow('float', { minimized: true, visible: false, position: { x: 1200, y: 900 } })
    const float = await openFloatBall()
    expect(float.label).toBe('float')
    expect(localStorage.getItem(FLOAT_POSITION_KEY)).toBeNull()
    expect(native.sent()).toEqual([
      ['get_all_windows', {}],
      ['is_minimized', { label: 'float' }],
      ['unminimize', { label: 'float' }],
      ['set_always_on_top', { label: 'float', value: true }],
      ['set_position', { label: 'float', value: { x: 500, y: 200 } }],
      ['is_visible', { label: 'float' }],
      ['show', { label: 'float' }],
      ['set_focus', { label: 'float' }],
    ])
  })

  it.each([[true], [false], [undefined]])('keeps an open float window and the saved place with keepPosition %s only when true', async (keep) => {
    native.addWindow('float', { position: { x: 1200, y: 900 } })
    await openFloatBall(keep)
    await vi.advanceTimersByTimeAsync(0)
    const kept = keep === true
    expect(localStorage.getItem(FLOAT_POSITION_KEY)).toBe(kept ? SAVED : null)
    expect(native.windows.get('float').position).toEqual(kept ? { x: 1200, y: 900 } : { x: 500, y: 200 })
    if (kept) {
      expect(native.sent().map(([cmd]) => cmd)).toEqual(['get_all_windows', 'plugin:webview|create_webview_window'])
      expect(logged).toEqual([['error', '悬浮球窗口创建失败:', 'a window with the label "float" already exists']])
    }
  })

  it('logs and passes on a failed window operation', async () => {
    native.addWindow('float')
    native.fail('plugin:window|set_position', 'window "float" not found')
    await expect(openFloatBall()).rejects.toBe('window "float" not found')
    expect(logged).toEqual([['error', '打开悬浮球失败：', 'window "float" not found']])
  })
})

describe('setWindowSize', () => {
  it.each([
    [1, 170, 50, { width: 170, height: 50 }],
    [2, 170, 50, { width: 340, height: 100 }],
    [2, 510, 610, { width: 1020, height: 1220 }],
    [1.5, 171, 51, { width: 256, height: 76 }],
  ])('at scale %s sizes %s x %s as %o physical pixels', async (scale, width, height, physical) => {
    native.addWindow('main', { scale })
    await setWindowSize(width, height)
    expect(native.sent()).toEqual([['scale_factor', {}], ['set_size', { value: physical }]])
  })

  it('logs a failure and returns normally', async () => {
    native.addWindow('main')
    native.fail('plugin:window|set_size', 'window "main" not found')
    await expect(setWindowSize(170, 50)).resolves.toBeUndefined()
    expect(logged).toEqual([['error', '设置窗口尺寸失败：', 'window "main" not found']])
  })
})
