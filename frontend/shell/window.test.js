import { afterEach, describe, expect, it } from 'vitest'
import { setTransport } from './bridge.js'
import { availableMonitors, createWindow, getAllWindows, getCurrentWindow } from './window.js'

afterEach(() => setTransport(null))

function record(answer = () => null) {
  const sent = []
  setTransport(async (message) => {
    const call = JSON.parse(message)
    sent.push(call)
    return JSON.stringify(await answer(call))
  })
  return sent
}

describe('window objects', () => {
  it('act on their window by label, and on the calling window without one', async () => {
    const sent = record(({ cmd }) => (cmd === 'plugin:window|get_all_windows' ? ['main', 'float'] : null))
    const [, float] = await getAllWindows()
    await float.setPosition({ x: -200, y: 10000 })
    await float.setAlwaysOnTop(true)
    await getCurrentWindow().setSize({ width: 340, height: 100 })
    expect(sent).toEqual([
      { cmd: 'plugin:window|get_all_windows', args: {} },
      { cmd: 'plugin:window|set_position', args: { label: 'float', value: { x: -200, y: 10000 } } },
      { cmd: 'plugin:window|set_always_on_top', args: { label: 'float', value: true } },
      { cmd: 'plugin:window|set_size', args: { value: { width: 340, height: 100 } } },
    ])
    expect(JSON.stringify({ window: float })).toBe('{"window":{"label":"float"}}')
  })

  it('read the native answers', async () => {
    const monitors = [{ name: 'left', position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 }]
    record(({ cmd }) => ({ 'plugin:window|outer_size': { width: 170, height: 50 }, 'plugin:window|available_monitors': monitors })[cmd])
    await expect(getCurrentWindow().outerSize()).resolves.toEqual({ width: 170, height: 50 })
    await expect(availableMonitors()).resolves.toEqual(monitors)
  })
})

describe('createWindow', () => {
  it('gives the handle at once and a created notice once the native side has made the window', async () => {
    let finish
    const sent = record(() => new Promise((resolve) => { finish = resolve }))
    const created = createWindow({ label: 'float', url: '/#/float' })
    expect(created.label).toBe('float')
    const notices = []
    created.once('created', (event) => notices.push(event))
    created.once('error', (event) => notices.push(event))
    await Promise.resolve()
    expect(notices).toEqual([])
    finish(null)
    await created.notice
    expect(notices).toEqual([{ event: 'created', payload: null }])
    expect(sent).toEqual([{ cmd: 'plugin:webview|create_webview_window', args: { options: { label: 'float', url: '/#/float' } } }])
  })

  it('turns a refusal into one error notice carrying the native text', async () => {
    setTransport(async () => {
      throw new Error('a window with the label "float" already exists')
    })
    const created = createWindow({ label: 'float' })
    const notices = []
    created.once('created', (event) => notices.push(event))
    created.once('error', (event) => notices.push(event))
    await created.notice
    expect(notices).toEqual([{ event: 'error', payload: 'a window with the label "float" already exists' }])
  })
})
