// The native window and webview facilities as the helpers meet them, behind the bridge transport.
// Windows live in a map by label; every call is recorded with the label it acted on.
import { setTransport } from '@/shell/bridge.js'

export function installFakeWindows({ caller = 'main' } = {}) {
  const native = {
    windows: new Map(),
    calls: [],
    failures: new Map(),
    addWindow(label, state = {}) {
      const window = { minimized: false, visible: true, onTop: false, position: { x: 0, y: 0 }, size: { width: 800, height: 600 }, scale: 1, ...state }
      native.windows.set(label, window)
      return window
    },
    fail(cmd, text) {
      native.failures.set(cmd, text)
    },
    // The calls of one kind, as [cmd, args] pairs without the label noise.
    sent() {
      return native.calls.map(({ cmd, args }) => [cmd.replace(/^plugin:window\|/, ''), args])
    },
  }

  const target = (args) => {
    const label = args.label ?? caller
    const window = native.windows.get(label)
    if (!window) throw `window "${label}" not found`
    return window
  }

  const handlers = {
    get_all_windows: () => [...native.windows.keys()],
    is_minimized: (args) => target(args).minimized,
    unminimize: (args) => { target(args).minimized = false },
    is_visible: (args) => target(args).visible,
    show: (args) => { target(args).visible = true },
    hide: (args) => { target(args).visible = false },
    set_always_on_top: (args) => { target(args).onTop = args.value },
    set_focus: (args) => { target(args).focused = true },
    set_position: (args) => { target(args).position = args.value },
    set_size: (args) => { target(args).size = args.value },
    scale_factor: (args) => target(args).scale,
    outer_size: (args) => target(args).size,
    outer_position: (args) => target(args).position,
    'plugin:webview|create_webview_window': ({ options }) => {
      if (native.windows.has(options.label)) throw `a window with the label "${options.label}" already exists`
      native.addWindow(options.label, { onTop: options.alwaysOnTop === true, options })
    },
    set_macos_window_transparent: () => {},
  }

  setTransport(async (message) => {
    const { cmd, args } = JSON.parse(message)
    native.calls.push({ cmd, args })
    await Promise.resolve()
    if (native.failures.has(cmd)) throw native.failures.get(cmd)
    const handler = handlers[cmd.replace(/^plugin:window\|/, '')]
    if (!handler) throw `command ${cmd} not found`
    return JSON.stringify(handler(args) ?? null)
  })
  return native
}

export function removeFakeWindows() {
  setTransport(null)
}
