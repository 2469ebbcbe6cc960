import { CloseBold } from '@element-plus/icons-vue'
import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { AccountStorage } from '@/services/accountStorage.js'
import { addFakeDownloads } from '@/services/testing/fakeDownloads.js'
import { installFakeNative, removeFakeNative } from '@/services/testing/fakeNative.js'
import { FLOAT_POSITION_KEY } from '@/services/windowHelpers.js'
import { APP_EVENT } from '@/shell/event.js'
import FloatBall from './FloatBall.vue'

// The machine may be busy: give the page's chains of native calls time to end.
const until = (check) => vi.waitFor(check, { timeout: 5000 })
const shop = { nick: 'shop:a', type: 'tb', seller_id: '1' }
const monitors = [
  { name: 'left', position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 2 },
  { name: 'right', position: { x: 1920, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 2 },
]
const nativeTask = (id, status, progress, changes = {}) => ({
  id, status, progress, final_file_name_actual: `${id}.zip`, file_name: `${id}.zip`, file_path: `/d/${id}.zip`,
  total_bytes: 1536, userinfo: shop, ...changes,
})

let native
let downloads
let window
let wrapper
let logged

beforeEach(async () => {
  native = installFakeNative()
  downloads = addFakeDownloads(native)
  window = { position: { x: 500, y: 200 }, size: { width: 160, height: 40 }, visible: true, scale: 2 }
  const handlers = {
    available_monitors: () => monitors,
    outer_size: () => window.size,
    outer_position: () => window.position,
    scale_factor: () => window.scale,
    set_size: ({ value }) => { window.size = value },
    set_position: ({ value }) => { window.position = value },
    hide: () => { window.visible = false },
    get_all_windows: () => ['main', 'float'],
  }
  for (const [op, handler] of Object.entries(handlers)) native.handle(`plugin:window|${op}`, (args) => handler(args) ?? null)
  native.handle('get_download_tasks', () => [...downloads.tasks.values()])
  logged = []
  for (const level of ['log', 'warn', 'error']) {
    vi.spyOn(console, level).mockImplementation((...args) => logged.push(args.map(String).join(' ')))
  }
  await AccountStorage.saveAccount(shop.nick, { ...shop, access_token: 'acc', refresh_token: 'ref', token: 'code' })
  setActivePinia(createPinia())
})
afterEach(async () => {
  wrapper?.unmount()
  // Window requests issued without waiting end before the native side goes.
  await pause(20)
  removeFakeNative()
  vi.restoreAllMocks()
  localStorage.clear()
})

async function floatPage() {
  wrapper = mount(FloatBall, { attachTo: document.body, global: { plugins: [ElementPlus], components: { CloseBold } } })
  await until(() => expect(downloads.listening.has('download-progress')).toBe(true))
  await flushPromises()
  return wrapper
}

const calls = (cmd) => native.calls.filter((call) => call.cmd === cmd).map((call) => call.args)
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms))
const deliver = (event, payload) => globalThis.window.dispatchEvent(new CustomEvent(APP_EVENT, { detail: { event, payload } }))

describe('start and tasks', () => {
  it('restores a stored place into the monitors, then shows the badge and progress while downloads run', async () => {
    localStorage.setItem(FLOAT_POSITION_KEY, JSON.stringify({ x: 5000, y: -30, timestamp: Date.now() - 1000 }))
    downloads.tasks.set('t1', nativeTask('t1', 'Downloading', 40))
    downloads.tasks.set('t2', nativeTask('t2', 'Completed', 100))
    native.putFile('download_config.json', JSON.stringify({
      shop_tb: { history: [nativeTask('t2', 'Completed', 100), nativeTask('h1', 'Completed', 0)] },
    }))
    await floatPage()

    expect(calls('plugin:window|set_size')[0]).toEqual({ value: { width: 340, height: 100 } })
    expect(calls('plugin:window|set_position')[0]).toEqual({ value: { x: 3840 - 160, y: 0 } })
    expect(wrapper.find('.download-badge').text()).toBe('1')
    expect(wrapper.find('.close-button').exists()).toBe(false)
    expect(wrapper.find('.ball-progress-load').attributes('style')).toContain('width: 70%')

    await wrapper.find('.ball-content').trigger('click')
    await until(() => expect(calls('plugin:window|set_size').at(-1)).toEqual({ value: { width: 1020, height: 1220 } }))
    const card = wrapper.find('.account-item')
    expect(card.find('.account-name').text()).toBe('shop:a')
    expect(card.text()).toContain('1个下载中')
    expect(card.findAll('.task-item').map((item) => item.text())).toEqual([
      't1.zip下载中1.5 KB', 't2.zip已完成1.5 KB', 'h1.zip已完成1.5 KB',
    ])
    expect(wrapper.find('.stats-summary').text()).toBe('总计:3 个任务下载中:1 个已完成:2 个')

    downloads.progress('t1', { status: 'Completed', progress: 100 })
    await flushPromises()
    expect(wrapper.find('.download-badge').exists()).toBe(false)
    expect(wrapper.find('.float-ball-zl').text()).toBe('收起总览')
    deliver('deleteTask-float', { type: 'one', data: { nick: 'shop_tb', taskId: 't2' } })
    await flushPromises()
    expect(card.findAll('.task-item')).toHaveLength(2)
    deliver('deleteTask-float', { type: 'all', data: { nick: 'shop_tb' } })
    await flushPromises()
    expect(card.findAll('.task-item')).toHaveLength(0)
    expect(card.text()).toContain('已完成')
  })

  it('draws progress within a quarter of a second, and pulses the downloading dot in two steps', async () => {
    downloads.tasks.set('t1', nativeTask('t1', 'Downloading', 10))
    downloads.tasks.set('t2', nativeTask('t2', 'Downloading', 10))
    await floatPage()
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] })
    try {
      await wrapper.find('.ball-content').trigger('click')
      const shown = () => wrapper.find('.progress-text').text()
      const dimmed = () => wrapper.find('.status-indicator').classes('pulse-dim')
      downloads.progress('t1', { progress: 30 })
      downloads.progress('t2', { progress: 50 })
      await flushPromises()
      expect(shown()).toBe('20.0%')
      await vi.advanceTimersByTimeAsync(250)
      expect(shown()).toBe('40.0%')
      expect(dimmed()).toBe(false)
      await vi.advanceTimersByTimeAsync(500)
      expect(dimmed()).toBe(true)
      await vi.advanceTimersByTimeAsync(750)
      expect(dimmed()).toBe(false)
      // A task that finishes is drawn at once, and the dot of a group with none downloading stays.
      downloads.progress('t1', { status: 'Completed', progress: 100 })
      downloads.progress('t2', { status: 'Completed', progress: 100 })
      await flushPromises()
      expect(wrapper.find('.account-item').text()).toContain('已完成')
      await vi.advanceTimersByTimeAsync(1500)
      expect(dimmed()).toBe(false)
    } finally {
      vi.useRealTimers()
    }
  })

  it('comes up from the histories when the native tasks cannot be read, and hides on close', async () => {
    native.fail('get_download_tasks', 'boom')
    native.putFile('download_config.json', JSON.stringify({ shop_tb: { history: [nativeTask('h1', 'Completed', 100)] } }))
    await floatPage()
    expect(logged).toContain('获取下载任务失败: boom')
    await wrapper.find('.ball-content').trigger('click')
    expect(wrapper.findAll('.task-item')).toHaveLength(1)
    await wrapper.find('.close-button').trigger('click')
    await until(() => expect(window.visible).toBe(false))
    expect(wrapper.find('.float-ball').exists()).toBe(true)
  })
})

describe('drag', () => {
  it('follows the pointer within the monitors, swallows the click after it, and saves the place', async () => {
    await floatPage()
    const header = wrapper.find('.draggable-header')
    await header.trigger('mousedown', { clientX: 20, clientY: 10 })
    document.dispatchEvent(new MouseEvent('mousemove', { screenX: 1000, screenY: 300, bubbles: true }))
    await until(() => expect(window.position).toEqual({ x: 1960, y: 580 }))
    document.dispatchEvent(new MouseEvent('mousemove', { screenX: 5000, screenY: 900, bubbles: true }))
    await until(() => expect(window.position).toEqual({ x: 3840 - 340, y: 1080 - 100 }))
    document.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }))

    const sized = calls('plugin:window|set_size').length
    await wrapper.find('.ball-content').trigger('click')
    await wrapper.find('.float-ball-icon').trigger('click')
    await flushPromises()
    expect(calls('plugin:window|set_size')).toHaveLength(sized)
    expect(calls('plugin:window|get_all_windows')).toEqual([])
    expect(wrapper.find('.expanded-panel').exists()).toBe(false)

    await pause(550)
    expect(JSON.parse(localStorage.getItem(FLOAT_POSITION_KEY))).toMatchObject({ x: 3500, y: 980, timestamp: expect.any(Number) })
    await wrapper.find('.ball-content').trigger('click')
    expect(wrapper.find('.expanded-panel').exists()).toBe(true)
  })

  it('treats a press without a move as a click', async () => {
    await floatPage()
    await wrapper.find('.draggable-header').trigger('mousedown', { clientX: 20, clientY: 10 })
    document.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }))
    await wrapper.find('.ball-content').trigger('click')
    expect(wrapper.find('.expanded-panel').exists()).toBe(true)
  })
})
