import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { AccountStorage } from '@/services/accountStorage.js'
import { installFakeNative, removeFakeNative } from '@/services/testing/fakeNative.js'
import { useAccountStore } from './account.js'

const NOW = new Date('2025-03-01T08:00:00Z').getTime()
const MINUTE = 60 * 1000
const HOUR = 60 * MINUTE

let native
let store

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(NOW)
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  native = installFakeNative()
  localStorage.clear()
  setActivePinia(createPinia())
  store = useAccountStore()
})
afterEach(() => {
  removeFakeNative()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('account rules', () => {
  it.each([
    [{ nick: 'shop:assistant', type: 'tb' }, 'shop_tb'],
    [{ nick: 'shop' }, 'shop_tb'],
    [{ nick: 'a:b:c', type: 'jd' }, 'a_jd'],
    [{ nick: 'shop', type: 'dy' }, 'shop_dy'],
  ])('getAccountKey of %j is %s and leaves the account as it was', (account, key) => {
    const copy = { ...account }
    expect(store.getAccountKey(account)).toBe(key)
    expect(account).toEqual(copy)
  })

  it.each([
    ['saved 2 h 1 s ago', { lastLoginTime: NOW - 2 * HOUR - 1000 }, true, false],
    ['saved 1 h 50 min ago', { lastLoginTime: NOW - HOUR - 50 * MINUTE }, false, true],
    ['saved 1 h ago', { lastLoginTime: NOW - HOUR }, false, false],
    ['started 2 h 1 min ago, never saved', { startTime: NOW - 2 * HOUR - MINUTE }, true, false],
    ['without any time', {}, false, false],
  ])('an account %s: expired %s, about to expire %s', (_, times, expired, expiring) => {
    const account = { nick: 'shop', ...times }
    expect(store.isAccountExpired(account)).toBe(expired)
    expect(store.isAccountAboutToExpire(account)).toBe(expiring)
  })

  it('moves the expiration of an account without times with the clock', () => {
    expect(store.getExpirationTime({})).toBe(NOW + 120 * MINUTE)
    vi.setSystemTime(NOW + 500 * MINUTE)
    expect(store.getExpirationTime({})).toBe(NOW + 620 * MINUTE)
  })

  it('getAccountObject puts the five members first', () => {
    expect(Object.keys(store.getAccountObject({ seller_id: '1', type: 'tb', nick: 'n' }))).toEqual([
      'nick', 'token', 'type', 'startTime', 'lastLoginTime', 'seller_id',
    ])
  })

  it('setCurrentAccount keeps no token in local storage', () => {
    const account = { access_token: 'secret', seller_id: '7', type: 'dy', nick: 'shop:a', token: 'code' }
    store.setCurrentAccount(account)
    expect(store.currentAccount).toEqual(account)
    expect(localStorage.getItem('currentAccount')).toBe('{"nick":"shop:a","type":"dy","seller_id":"7"}')
  })
})

describe('accounts', () => {
  beforeEach(async () => {
    await AccountStorage.saveAccount('fresh:x', { nick: 'fresh:x', type: 'tb', access_token: 'acc-fresh' })
    vi.setSystemTime(NOW + 110 * MINUTE)
    await AccountStorage.saveAccount('recent', { nick: 'recent', type: 'dy', access_token: 'acc-recent' })
    vi.setSystemTime(NOW + 130 * MINUTE)
  })

  it('loads the decrypted accounts and tells the expired from the expiring', async () => {
    await expect(store.loadAccounts()).resolves.toBe(true)
    expect(Object.keys(store.accounts)).toEqual(['fresh_tb', 'recent_dy'])
    expect(store.accounts.recent_dy.access_token).toBe('acc-recent')
    expect(store.accounts.recent_dy.token_type).toBe('Bearer')
    expect(store.getExpiredAccounts.map((a) => a.nick)).toEqual(['fresh:x'])
    expect(store.getExpiringAccounts).toEqual([])
    vi.setSystemTime(NOW + 220 * MINUTE)
    await store.loadAccounts()
    expect(store.getExpiringAccounts.map((a) => a.nick)).toEqual(['recent'])
  })

  it('deletes an account from the file, the store and its settings, but not from download_config.json', async () => {
    await store.loadAccounts()
    await store.saveAutoDownloadConfig('recent_dy', { autoDownloadEnabled: true, refreshInterval: 60, defaultDownloadPath: '/d' })
    const settingsFile = native.file('download_config.json')
    await expect(store.deleteAccount('recent_dy')).resolves.toBe(true)
    expect(Object.keys(store.accounts)).toEqual(['fresh_tb'])
    expect(store.autoDownloadConfigs).not.toHaveProperty('recent_dy')
    expect(Object.keys(native.json('accounts.json').currentAccount)).toEqual(['fresh_tb'])
    expect(native.file('download_config.json')).toBe(settingsFile)
  })

  it('deleting a key without a record succeeds and leaves the file unchanged', async () => {
    const before = native.file('accounts.json')
    native.writes.length = 0
    await expect(store.deleteAccount('nobody_tb')).resolves.toBe(true)
    expect(native.writes).toEqual([])
    expect(native.file('accounts.json')).toBe(before)
  })

  it('reports a file that cannot be read as a failed deletion and keeps the account', async () => {
    await store.loadAccounts()
    native.fail('plugin:fs|read_text_file', 'failed to open file: Permission denied')
    await expect(store.deleteAccount('fresh_tb')).resolves.toBe(false)
    expect(store.accounts).toHaveProperty('fresh_tb')
    expect(console.error).toHaveBeenCalledWith('删除账号失败:', 'failed to open file: Permission denied')
  })
})

describe('automatic download settings', () => {
  const shop = { nick: 'shop:a', type: 'tb' }

  it('loads every record, "default" included, and saves one through the file', async () => {
    await store.loadAllAutoDownloadConfigs()
    expect(Object.keys(store.autoDownloadConfigs)).toEqual(['default'])

    await expect(store.saveAutoDownloadConfig('shop_tb', { autoDownloadEnabled: true, refreshInterval: 45, defaultDownloadPath: '/auto' })).resolves.toBe(true)
    expect(native.json('download_config.json').shop_tb).toMatchObject({ autoDownloadEnabled: true, refreshInterval: 45, defaultDownloadPath: '/auto' })
    expect(store.getAutoDownloadConfigForAccount('shop_tb')).toEqual({ autoDownloadEnabled: true, refreshInterval: 45, defaultDownloadPath: '/auto' })
    expect([store.getAccountAutoDownloadStatus(shop), store.getAccountAutoDownloadInterval(shop), store.getAccountDownloadPath(shop)]).toEqual([true, 45, '/auto'])
    expect(store.hasValidAutoDownloadConfig(shop)).toBe(true)

    await expect(store.loadAutoDownloadConfig('other_tb')).resolves.toEqual({ autoDownloadEnabled: false, refreshInterval: 30, defaultDownloadPath: '' })
    expect(store.autoDownloadConfigs.other_tb.refreshInterval).toBe(30)
  })

  it('answers the defaults for an account without settings', () => {
    expect(store.getAutoDownloadConfigForAccount('shop_tb')).toBeNull()
    expect([store.getAccountAutoDownloadStatus(shop), store.getAccountAutoDownloadInterval(shop), store.getAccountDownloadPath(shop)]).toEqual([false, 30, ''])
  })

  it.each([
    [{ autoDownloadEnabled: true, defaultDownloadPath: '  ' }, false],
    [{ autoDownloadEnabled: false, defaultDownloadPath: '/d' }, false],
    [{ autoDownloadEnabled: true }, false],
    [{ autoDownloadEnabled: true, defaultDownloadPath: '/d' }, true],
  ])('hasValidAutoDownloadConfig of %j is %s', (settings, valid) => {
    store.autoDownloadConfigs.shop_tb = settings
    expect(store.hasValidAutoDownloadConfig(shop)).toBe(valid)
  })

  it('puts the default record in place, drops settings of unknown accounts, and lists the enabled ones', async () => {
    await AccountStorage.saveAccount('shop:a', { nick: 'shop:a', type: 'tb' })
    await AccountStorage.saveAccount('idle', { nick: 'idle', type: 'tb' })
    await store.loadAccounts()
    expect(store.initAutoDownloadConfig('idle_tb')).toEqual({
      autoDownloadEnabled: false, refreshInterval: 30, defaultDownloadPath: '', lastDownloadPath: '', maxConcurrentDownloads: 3, history: [],
    })
    store.autoDownloadConfigs.shop_tb = { autoDownloadEnabled: true }
    store.autoDownloadConfigs.gone_tb = { autoDownloadEnabled: true }
    store.autoDownloadConfigs.default = {}
    expect(store.getAutoDownloadEnabledAccounts.map((a) => a.nick)).toEqual(['shop:a'])
    store.cleanupInvalidConfigs()
    expect(Object.keys(store.autoDownloadConfigs).sort()).toEqual(['idle_tb', 'shop_tb'])
  })
})
