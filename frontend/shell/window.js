// Windows by label. Positions and sizes are physical pixels ({ x, y }, { width, height }); only the
// creation options are logical. A window object without a label stands for the calling window.
import { invoke } from './bridge.js'

export class AppWindow {
  constructor(label = null) {
    this.label = label
  }

  call(operation, args = {}) {
    return invoke(`plugin:window|${operation}`, this.label === null ? args : { label: this.label, ...args })
  }

  isMinimized() { return this.call('is_minimized') }
  unminimize() { return this.call('unminimize') }
  isVisible() { return this.call('is_visible') }
  show() { return this.call('show') }
  hide() { return this.call('hide') }
  setAlwaysOnTop(value) { return this.call('set_always_on_top', { value }) }
  setFocus() { return this.call('set_focus') }
  setPosition({ x, y }) { return this.call('set_position', { value: { x, y } }) }
  setSize({ width, height }) { return this.call('set_size', { value: { width, height } }) }
  scaleFactor() { return this.call('scale_factor') }
  outerSize() { return this.call('outer_size') }
  outerPosition() { return this.call('outer_position') }

  // A handle crosses the bridge as its label (e.g. as a command's argument).
  toJSON() {
    return { label: this.label }
  }
}

export function getCurrentWindow() {
  return new AppWindow()
}

export async function getAllWindows() {
  const labels = await invoke('plugin:window|get_all_windows')
  return labels.map((label) => new AppWindow(label))
}

export function availableMonitors() {
  return invoke('plugin:window|available_monitors')
}

// A window being created. once('created') and once('error') deliver the native side's notice,
// { event, payload } with the failure text as the error's payload; either fires at most once.
export class CreatedWindow extends AppWindow {
  constructor(label, notice) {
    super(label)
    this.notice = notice
  }

  once(event, handler) {
    this.notice.then((outcome) => {
      if (outcome.event === event) handler(outcome)
    })
  }
}

export function createWindow(options) {
  const notice = invoke('plugin:webview|create_webview_window', { options }).then(
    () => ({ event: 'created', payload: null }),
    (failure) => ({ event: 'error', payload: failure }),
  )
  return new CreatedWindow(options.label, notice)
}
