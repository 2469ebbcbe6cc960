import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus, { ElMessage, ElMessageBox } from 'element-plus'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { AccountStorage } from '@/services/accountStorage.js'
import { autoDownloadService } from '@/services/autoDownloadService.js'
import { APP_DATA_DIR, installFakeNative, removeFakeNative } from '@/services/testing/fakeNative.js'
import Login from './Login.vue'

const NOW = new Date('2025-03-01T08:00:00Z').getTime()
const HOUR = 60 * 60 * 1000

// Lazy pages and the fake native side answer late on a loaded machine.
const SLOW = { timeout: 10000 }

let native

async function saveAt(time, account) {
  vi.setSystemTime(time)
  await AccountStorage.saveAccount(account.nick, account)
  vi.setSystemTime(NOW)
}

async function mountPage() {
  const page = mount(Login, { global: { plugins: [createPinia(), ElementPlus], stubs: { teleport: true } } })
  await vi.waitFor(() => expect(page.findAll('.account-card')).toHaveLength(2), SLOW)
  // The mount's last step reads the settings file, which writes it on a first start.
  await vi.waitFor(() => expect(native.file('download_config.json')).toBeDefined(), SLOW)
  await flushPromises()
  return page
}

const card = (page, nick) => page.findAll('.account-card').find((c) => c.find('.account-nick').text() === nick)
const buttons = (c) => c.findAll('.account-actions button').map((b) => b.text())

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(NOW)
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  setActivePinia(createPinia())
  localStorage.clear()
  native = installFakeNative()
  // Listening for deep links goes to the native side too; this page never gets one.
  native.fail('plugin:event|listen', 'not here')
  await saveAt(NOW - HOUR, { nick: 'shop:assistant', token: 'c1', type: 'tb', seller_id: '1', access_token: 'a1', refresh_token: 'r1' })
  await saveAt(NOW - 3 * HOUR, { nick: 'old', token: 'c2', type: 'dy', seller_id: '2', access_token: 'a2', refresh_token: 'r2' })
})
afterEach(() => {
  removeFakeNative()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('the account page', { timeout: 30000 }, () => {
  it('shows a valid and an expired card, and completes the extraction map on its first start', async () => {
    const page = await mountPage()
    const valid = card(page, 'shop:assistant')
    expect(valid.find('.badge').text()).toBe('自动下载未开启')
    expect(valid.text()).toContain('类型: 淘天店')
    expect(valid.find('.el-switch').classes()).toContain('is-checked')
    expect(buttons(valid)).toEqual(['订单管理', '自动下载设置', '删除账号'])

    const expired = card(page, 'old')
    expect(expired.find('.badge').text()).toBe('账号已过期，点击重新授权')
    expect(expired.text()).toContain('类型: 抖音店')
    expect(expired.find('.el-switch').exists()).toBe(false)
    expect(buttons(expired)).toEqual(['删除账号'])

    expect(JSON.parse(localStorage.getItem('autoZipLoacl'))).toEqual({ shop_tb: true, old_dy: true })
  })

  it('keeps the card and shows the failure when the account cannot be deleted', async () => {
    const page = await mountPage()
    vi.spyOn(ElMessageBox, 'confirm').mockResolvedValue('confirm')
    vi.spyOn(ElMessage, 'success')
    vi.spyOn(ElMessage, 'error')
    vi.spyOn(autoDownloadService, 'removeAccount')
    native.fail('plugin:fs|write_text_file', 'failed to write file: Read-only file system', 1)

    await card(page, 'shop:assistant').findAll('.account-actions button')[2].trigger('click')
    await vi.waitFor(() => expect(ElMessage.error).toHaveBeenCalledWith('删除账号失败'), SLOW)
    expect(ElMessageBox.confirm.mock.calls[0][1]).toBe('提示')
    expect(ElMessage.success).not.toHaveBeenCalled()
    expect(autoDownloadService.removeAccount).not.toHaveBeenCalled()
    expect(card(page, 'shop:assistant')).toBeDefined()

    await card(page, 'shop:assistant').findAll('.account-actions button')[2].trigger('click')
    await vi.waitFor(() => expect(ElMessage.success).toHaveBeenCalledWith('操作成功'), SLOW)
    expect(autoDownloadService.removeAccount).toHaveBeenCalledWith('shop_tb')
    await flushPromises()
    expect(page.findAll('.account-card')).toHaveLength(1)
    expect(Object.keys(native.json('accounts.json').currentAccount)).toEqual(['old_dy'])
  })

  it('says so, keeps the dialog open and the former settings shown, when the settings file is not written', async () => {
    native.putFile('download_config.json', JSON.stringify({ default: {}, shop_tb: { autoDownloadEnabled: true, refreshInterval: 30, defaultDownloadPath: '/auto', history: [] } }))
    const page = await mountPage()
    vi.spyOn(ElMessage, 'success')
    vi.spyOn(ElMessage, 'error')
    await card(page, 'shop:assistant').findAll('.account-actions button')[1].trigger('click')
    await vi.waitFor(() => expect(page.find('.el-dialog .el-switch').exists()).toBe(true), SLOW)
    // Turning automatic download off needs no folder, so the settings update is the only write.
    await page.find('.el-dialog .el-switch').trigger('click')
    native.fail('plugin:fs|write_text_file', 'failed to write file: No space left on device')
    await page.findAll('.el-dialog button').find((b) => b.text() === '保存设置').trigger('click')

    await vi.waitFor(() => expect(ElMessage.error).toHaveBeenCalledWith('保存设置失败: 更新配置失败: failed to write file: No space left on device'), SLOW)
    expect(ElMessage.success).not.toHaveBeenCalled()
    expect(page.find('.el-dialog').isVisible()).toBe(true)
    expect(native.json('download_config.json').shop_tb.autoDownloadEnabled).toBe(true)
    expect(card(page, 'shop:assistant').find('.badge').text()).toBe('自动下载已开启')
    page.unmount()
  })

  it('shows the cards while the settings file is still being checked', async () => {
    let release
    const held = new Promise((resolve) => (release = resolve))
    const exists = ({ path }) => native.files.has(path) || native.folders.has(path)
    native.handle('plugin:fs|exists', async (args) => {
      if (args.path === 'vyn_data/download_config.json') await held
      return exists(args)
    })
    const page = mount(Login, { global: { plugins: [createPinia(), ElementPlus], stubs: { teleport: true } } })
    try {
      await vi.waitFor(() => expect(page.findAll('.account-card')).toHaveLength(2), SLOW)
    } finally {
      release()
    }
    await vi.waitFor(() => expect(native.file('download_config.json')).toBeDefined(), SLOW)
    page.unmount()
  })

  it('tells once, until closed, where an accounts file that could not be read was kept', async () => {
    const half = native.file('accounts.json').slice(0, 40)
    native.putFile('accounts.json', half)
    const page = mount(Login, { global: { plugins: [createPinia(), ElementPlus], stubs: { teleport: true } } })
    const shown = () => [...document.querySelectorAll('.el-message__content')].map((m) => m.textContent)
    await vi.waitFor(() => expect(shown()).toHaveLength(1), SLOW)
    const copy = Object.keys(Object.fromEntries(native.files)).find((name) => name.includes('.damaged-'))
    expect(native.files.get(copy)).toBe(half)
    expect(shown()[0]).toBe(`账号文件无法读取（内容不是完整的JSON），原文件已另存为: ${APP_DATA_DIR}/${copy}`)
    expect(document.querySelector('.el-message .el-message__closeBtn')).not.toBeNull()
    await vi.waitFor(() => expect(native.file('download_config.json')).toBeDefined(), SLOW)
    await flushPromises()
    expect(page.findAll('.account-card')).toHaveLength(0)
    expect(shown()).toHaveLength(1)
    page.unmount()
  })
})
