import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { AccountStorage } from './accountStorage.js'
import { installFakeNative, removeFakeNative } from './testing/fakeNative.js'
import { TokenRefreshService } from './tokenRefreshService.js'

const NOW = new Date('2025-03-01T08:00:00Z').getTime()
const MINUTE = 60 * 1000

const NEW_TOKENS = { expires_in: 7200, app_key: 'app-2', access_token: 'acc-new', refresh_token: 'ref-new', token_type: 'Bearer' }

let sent
let replies
let logged
let store
let service

// The account store as the service meets it: its records and a reload.
function fakeStore(accounts) {
  return {
    accounts,
    loads: 0,
    async loadAccounts() {
      this.loads += 1
      return true
    },
  }
}

const session = {
  async send(text) {
    sent.push(JSON.parse(text))
    return replies.shift() ?? { success: true, data: { success: true, data: { token: NEW_TOKENS } } }
  },
}

function account(nick, savedMinutesAgo, extra = {}) {
  return { nick, token: `code-${nick}`, type: 'tb', seller_id: '77', app_key: 'app-1', access_token: `acc-${nick}`,
    refresh_token: `ref-${nick}`, token_type: 'Bearer', lastLoginTime: NOW - savedMinutesAgo * MINUTE, ...extra }
}

beforeEach(() => {
  sent = []
  replies = []
  logged = []
  vi.spyOn(console, 'log').mockImplementation((...args) => logged.push(args.map(String).join(' ')))
  vi.spyOn(console, 'error').mockImplementation((...args) => logged.push(args.map(String).join(' ')))
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('one check', () => {
  let native

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(NOW)
    native = installFakeNative()
  })
  afterEach(() => removeFakeNative())

  // The store's records are those of the account file.
  function serviceFor(accounts) {
    native.putFile('accounts.json', JSON.stringify({ currentAccount: accounts }, null, 2))
    store = fakeStore(accounts)
    service = new TokenRefreshService({ accountStore: store, makeSession: () => session })
    service.refreshSession = session
    return service
  }

  it.each([
    ['14 minutes left', 106, true, '🔄 账号 shop 即将过期，剩余14分钟，开始刷新...'],
    ['16 minutes left', 104, false, '✅ 账号 shop 正常，剩余16分钟'],
    ['exactly 15 minutes left', 105, false, '✅ 账号 shop 正常，剩余15分钟'],
    ['exactly nothing left', 120, false, '⚠️ 账号 shop 已过期'],
    ['an hour past its end', 180, false, '⚠️ 账号 shop 已过期'],
  ])('an account with %s: renewed %s', async (_, savedAgo, renewed, line) => {
    await serviceFor({ shop_tb: account('shop', savedAgo) }).checkAndRefreshTokens()
    expect(logged).toContain(line)
    expect(sent.length).toBe(renewed ? 1 : 0)
    expect(logged.at(-1)).toBe(`📊 Token检查完成: ${renewed ? 1 : 0}个已刷新，0个失败`)
  })

  it('sends REFRESH_TOKEN, saves a renewed copy of the record and reloads the store', async () => {
    vi.setSystemTime(NOW)
    await serviceFor({ shop_tb: account('shop:a', 110) }).checkAndRefreshTokens()
    expect(sent).toEqual([{ command: 'REFRESH_TOKEN', data: { refresh_token: 'ref-shop:a', app_key: 'app-1' } }])
    const saved = (await AccountStorage.loadAccountList()).shop_tb
    expect(saved).toMatchObject({ nick: 'shop:a', token: 'code-shop:a', seller_id: '77', ...NEW_TOKENS, lastLoginTime: NOW })
    expect(store.loads).toBe(1)
    expect(logged).toContain('✅ 账号 shop:a token刷新成功')
    expect(logged.join('\n')).not.toMatch(/acc-|ref-|code-/)
  })

  it('keeps the old app_key when the reply has none, and leaves it out of the request when the account has none', async () => {
    const { app_key: _, ...withoutAppKey } = NEW_TOKENS
    replies.push({ success: true, data: { success: true, data: { token: withoutAppKey } } })
    await serviceFor({ a_tb: account('a', 110) }).checkAndRefreshTokens()
    expect((await AccountStorage.loadAccountList()).a_tb.app_key).toBe('app-1')

    await serviceFor({ b_tb: account('b', 110, { app_key: undefined }) }).checkAndRefreshTokens()
    expect(sent[1].data).toEqual({ refresh_token: 'ref-b' })
  })

  it('counts refusals, missing refresh tokens and failed saves as failures, and keeps the old tokens', async () => {
    replies.push({ success: true, data: { success: false, errorMessage: 'refresh_token无效，请重新授权' } })
    replies.push({ success: true, data: { success: true, data: { token: NEW_TOKENS } } })
    const accounts = {
      a_tb: account('a', 110),
      b_tb: account('b', 110, { refresh_token: '' }),
      c_tb: account('c', 110),
    }
    native.fail('encrypt_text', 'cipher unavailable')
    const checking = serviceFor(accounts)
    const before = native.file('accounts.json')
    await checking.checkAndRefreshTokens()
    expect(sent.map((r) => r.data.refresh_token)).toEqual(['ref-a', 'ref-c'])
    expect(logged).toContain('❌ 账号 a token刷新失败: refresh_token无效，请重新授权')
    expect(logged).toContain('❌ 账号 b 没有refresh_token')
    expect(logged).toContain('❌ 刷新账号 c token时出错: cipher unavailable')
    expect(logged.at(-1)).toBe('📊 Token检查完成: 0个已刷新，3个失败')
    expect(native.file('accounts.json')).toBe(before)
  })

  it.each([
    ['no token', {}],
    ['a token without access_token', { token: { ...NEW_TOKENS, access_token: undefined } }],
    ['a token without refresh_token', { token: { ...NEW_TOKENS, refresh_token: '' } }],
  ])('a successful reply with %s keeps the stored record and counts a failure', async (_, data) => {
    const checking = serviceFor({ a_tb: account('a', 110) })
    const before = native.file('accounts.json')
    replies.push({ success: true, data: { success: true, data } })
    await checking.checkAndRefreshTokens()
    expect(native.file('accounts.json')).toBe(before)
    expect(store.loads).toBe(0)
    expect(logged).toContain('❌ 账号 a token刷新失败: 回复中没有token')
    expect(logged).not.toContain('✅ 账号 a token刷新成功')
    expect(logged.at(-1)).toBe('📊 Token检查完成: 0个已刷新，1个失败')
  })

  it('takes an account without lastLoginTime as valid, and sends nothing without accounts', async () => {
    await serviceFor({ shop_tb: account('shop', 0, { lastLoginTime: undefined }) }).checkAndRefreshTokens()
    expect(logged.some((line) => line.startsWith('✅ 账号 shop 正常'))).toBe(true)
    await serviceFor({}).checkAndRefreshTokens()
    expect(logged.slice(-2)).toEqual(['🔍 检查token过期情况...', '📭 没有需要检查的账号'])
    expect(sent).toEqual([])
  })

  // The seller deletes the account, or signs it in again, while its renewal is on the way.
  it.each([
    ['deleted', () => AccountStorage.deleteAccountRecord('a_tb'), (accounts) => expect(accounts).toEqual({})],
    ['signed in again', () => {
      vi.setSystemTime(NOW + MINUTE)
      return AccountStorage.saveAccount('a', account('a', 0, { access_token: 'acc-signin', refresh_token: 'ref-signin' }))
    }, (accounts) => expect(accounts.a_tb).toMatchObject({ access_token: 'acc-signin', refresh_token: 'ref-signin' })],
  ])('a renewal of an account %s meanwhile is not saved over it', async (_, change, check) => {
    const service = serviceFor({})
    vi.setSystemTime(NOW - 110 * MINUTE)
    await AccountStorage.saveAccount('a', account('a', 0))
    vi.setSystemTime(NOW)
    const stored = (await AccountStorage.loadAccountList()).a_tb
    store.accounts = { a_tb: stored }
    const slowSession = {
      async send(text) {
        sent.push(JSON.parse(text))
        await change()
        return { success: true, data: { success: true, data: { token: NEW_TOKENS } } }
      },
    }
    service.refreshSession = slowSession
    await service.checkAndRefreshTokens()
    expect(sent).toHaveLength(1)
    expect(logged.at(-1)).toBe('📊 Token检查完成: 0个已刷新，1个失败')
    check(await AccountStorage.loadAccountList())
  })

  it('visits the records as they stood when the check began', async () => {
    const accounts = { a_tb: account('a', 110), b_tb: account('b', 110) }
    const service = serviceFor(accounts)
    store.loadAccounts = async function () {
      delete this.accounts.b_tb
      return true
    }
    await service.checkAndRefreshTokens()
    expect(sent.map((r) => r.data.refresh_token)).toEqual(['ref-a', 'ref-b'])
  })
})

describe('the schedule', () => {
  it('loads the store and checks about a second after init, then every five minutes', async () => {
    vi.useFakeTimers()
    vi.setSystemTime(NOW)
    store = fakeStore({ shop_tb: account('shop', 10) })
    const checks = []
    service = new TokenRefreshService({ accountStore: store, makeSession: () => session })
    const check = service.checkAndRefreshTokens.bind(service)
    service.checkAndRefreshTokens = () => {
      checks.push(Date.now() - NOW)
      return check()
    }
    const started = service.init()
    expect(logged).toEqual(['🔄 Token刷新服务初始化...'])
    expect(service.refreshSession).toBe(session)
    await vi.advanceTimersByTimeAsync(999)
    expect([store.loads, checks]).toEqual([0, []])
    await vi.advanceTimersByTimeAsync(1)
    await started
    expect([store.loads, checks]).toEqual([1, [1000]])
    expect(logged).toContain('⏰ Token自动刷新已启动，每5分钟检查一次')
    expect(logged.at(-1)).toBe('✅ Token刷新服务启动成功')
    await vi.advanceTimersByTimeAsync(10 * MINUTE)
    expect(checks).toEqual([1000, 1000 + 5 * MINUTE, 1000 + 10 * MINUTE])
    clearInterval(service.refreshInterval)
  })
})
