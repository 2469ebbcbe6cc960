import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter, RouterView } from 'vue-router'
import MainApp from './MainApp.vue'

// Each page made counts itself, so a fresh page can be told from a kept one.
// Lazy pages and the fake native side answer late on a loaded machine.
const SLOW = { timeout: 10000 }

let made
const counted = (name) => defineComponent({ name, setup: () => { made.push(name); return () => h('div', { class: name }) } })

const Blank = { render: () => null }

// The account page's module, as in the application, loads only once it is first shown.
const lazyLogin = () => new Promise((resolve) => setTimeout(() => resolve(Blank), 50))

async function mountAt(path) {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/', name: 'Login', component: lazyLogin },
      { path: '/mainApp', name: 'MainApp', component: MainApp },
    ],
  })
  await router.push(path)
  const app = mount({ render: () => h(RouterView) }, {
    global: { plugins: [router, ElementPlus], stubs: { Fold: true, Expand: true, OrderPage: counted('OrderPage'), DownloadList: counted('DownloadList') } },
  })
  await vi.waitFor(() => expect(app.find('.nav_menu_item').exists() || router.currentRoute.value.name === 'Login').toBe(true), SLOW)
  await flushPromises()
  return { app, router }
}

const items = (app) => app.findAll('.nav_menu_item')

beforeEach(() => {
  made = []
  localStorage.clear()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('the main page', { timeout: 30000 }, () => {
  it('sends the seller to the account page without a chosen account', async () => {
    const { router } = await mountAt('/mainApp')
    await vi.waitFor(() => expect(router.currentRoute.value.name).toBe('Login'), SLOW)
    // The order page needs the chosen account: it is never made on the way.
    expect(made).toEqual([])
  })

  it('shows the nick and the order page; choosing an item leaves no page for 100 ms, then makes it anew', async () => {
    localStorage.setItem('currentAccount', JSON.stringify({ nick: 'shop:assistant', type: 'tb', seller_id: '1' }))
    const { app, router } = await mountAt('/mainApp')
    await vi.waitFor(() => expect(made).toEqual(['OrderPage']), SLOW)
    expect(app.find('.nav_nick').text()).toBe('shop:assistant')
    expect(items(app).map((i) => [i.attributes('data-type'), i.classes().includes('nav_memu_active'), i.text()]))
      .toEqual([['order', true, '订单管理'], ['downloadList', false, '下载列表']])
    expect(items(app)[0].find('i').classes()).toContain('icon-dingdanguanli')
    expect(items(app)[1].find('i').classes()).toContain('icon-dayin')

    vi.useFakeTimers()
    await items(app)[0].trigger('click')
    expect(app.find('.OrderPage').exists()).toBe(false)
    expect(app.find('.nav_toggle').exists()).toBe(false)
    // A click during the switch changes nothing.
    await items(app)[1].trigger('click')
    await vi.advanceTimersByTimeAsync(100)
    vi.useRealTimers()
    await vi.waitFor(() => expect(made).toEqual(['OrderPage', 'OrderPage']), SLOW)
    expect(app.find('.DownloadList').exists()).toBe(false)

    await items(app)[1].trigger('click')
    await vi.waitFor(() => expect(app.find('.DownloadList').exists()).toBe(true), SLOW)
    expect(items(app)[1].classes()).toContain('nav_memu_active')

    await app.find('.nav_toggle').trigger('click')
    expect(app.find('.nav').classes()).toContain('collapsed')
    expect(items(app).map((i) => i.text())).toEqual(['', ''])
    expect(app.find('.nav_logo').exists()).toBe(false)

    await app.find('.nav_toggle').trigger('click')
    await app.find('.nav_seller button').trigger('click')
    await vi.waitFor(() => expect(router.currentRoute.value.name).toBe('Login'), SLOW)
    expect(JSON.parse(localStorage.getItem('currentAccount')).nick).toBe('shop:assistant')
  })
})
