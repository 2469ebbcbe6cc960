import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'

const started = vi.fn(async () => () => {})
const opened = vi.fn(async () => ({ label: 'float' }))

vi.mock('./services/serviceStartUp.js', () => ({ startMainWindowServices: started }))
vi.mock('./services/windowHelpers.js', () => ({ FLOAT_HASH: '#/float', openFloatBall: opened }))

const { default: App } = await import('./App.vue')

const stubs = { 'router-view': true }

afterEach(() => {
  window.location.hash = ''
  started.mockClear()
  vi.restoreAllMocks()
})

describe('root component', () => {
  it('opens the float ball, keeping its place, when its module loads', () => {
    expect(opened.mock.calls).toEqual([[true]])
  })

  it('starts the services in the main window only', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {})
    window.location.hash = '#/float'
    mount(App, { global: { stubs } }).unmount()
    expect(started).not.toHaveBeenCalled()
    expect(console.log).toHaveBeenCalledWith('禁止')

    window.location.hash = '#/mainApp'
    mount(App, { global: { stubs } })
    await vi.waitFor(() => expect(started).toHaveBeenCalledOnce())
  })

  it('opens no context menu', () => {
    const wrapper = mount(App, { global: { stubs } })
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true })
    wrapper.find('.vyn-box').element.dispatchEvent(event)
    expect(event.defaultPrevented).toBe(true)
  })
})
