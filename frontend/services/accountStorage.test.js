import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { settings } from '@/settings.js'
import { AccountStorage } from './accountStorage.js'
import { installFakeNative, removeFakeNative } from './testing/fakeNative.js'

const NOW = new Date('2025-03-01T08:00:00Z').getTime()
const signedIn = {
  nick: 'shop:assistant',
  token: 'auth-code-1',
  type: 'dy',
  seller_id: '9001',
  expires_in: 86400,
  app_key: 'app',
  access_token: 'access-1',
  refresh_token: 'refresh-1',
  token_type: 'Bearer',
}

let native
let logged

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(NOW)
  native = installFakeNative()
  logged = []
  for (const level of ['log', 'error', 'warn']) {
    vi.spyOn(console, level).mockImplementation((...args) => logged.push(args.map(String).join(' ')))
  }
})
afterEach(() => {
  removeFakeNative()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('readAccountsFile', () => {
  it('creates the folder and an empty file on first start', async () => {
    await expect(AccountStorage.readAccountsFile()).resolves.toEqual({ currentAccount: {} })
    expect(native.folders.has('vyn_data')).toBe(true)
    expect(native.file('accounts.json')).toBe('{\n  "currentAccount": {}\n}')
    expect(logged).toContain('账号文件不存在，创建新文件')
  })

  it.each([
    ['white space only', '  \n\t '],
    ['not JSON', '{"currentAccount": {'],
  ])('reads a file of %s as empty and leaves it unchanged', async (_, text) => {
    native.putFile('accounts.json', text)
    await expect(AccountStorage.readAccountsFile()).resolves.toEqual({ currentAccount: {} })
    expect(native.file('accounts.json')).toBe(text)
    expect(native.writes).toEqual([])
  })
})

describe('saveAccount', () => {
  it('stores the cut nick key with its three tokens encrypted, and opens them again', async () => {
    await expect(AccountStorage.saveAccount(signedIn.nick, signedIn)).resolves.toBe(true)

    const text = native.file('accounts.json')
    expect(text).toBe(JSON.stringify(JSON.parse(text), null, 2))
    const stored = JSON.parse(text).currentAccount
    expect(Object.keys(stored)).toEqual(['shop_dy'])
    const record = stored.shop_dy
    expect(record.nick).toBe('shop:assistant')
    expect(record.lastLoginTime).toBe(NOW)
    for (const field of ['access_token', 'refresh_token', 'token']) {
      expect(native.sealed.get(record[field])).toEqual({ key: settings.TOKEN_PASSPHRASE, plaintext: signedIn[field] })
      expect(record[`${field}_encrypted`]).toBe(true)
    }
    expect(text).not.toContain('access-1')
    expect(logged).toContain('账号数据保存成功（已加密）: shop_dy')

    const list = await AccountStorage.loadAccountList()
    expect(list.shop_dy).toMatchObject({ ...signedIn, lastLoginTime: NOW, access_token_encrypted: true })
  })

  it('opens many accounts together and lists them in the file\'s order, each with its own tokens', async () => {
    const nicks = ['e', 'b', 'd', 'a', 'c']
    for (const nick of nicks) {
      await AccountStorage.saveAccount(nick, { ...signedIn, nick, type: 'tb', access_token: `access-${nick}`, refresh_token: `refresh-${nick}` })
    }
    const list = await AccountStorage.loadAccountList()
    expect(Object.keys(list)).toEqual(nicks.map((nick) => `${nick}_tb`))
    for (const nick of nicks) {
      expect(list[`${nick}_tb`]).toMatchObject({ nick, access_token: `access-${nick}`, refresh_token: `refresh-${nick}`, token: 'auth-code-1' })
    }
  })

  it('keys an account without type under "tb", and leaves an empty token empty without its flag', async () => {
    await AccountStorage.saveAccount('shop', { nick: 'shop', token: '', access_token: 'a', refresh_token: 'r' })
    const record = native.json('accounts.json').currentAccount.shop_tb
    expect(record.token).toBe('')
    expect(record).not.toHaveProperty('token_encrypted')
    expect(record.access_token_encrypted).toBe(true)
  })

  it('replaces an existing record whole', async () => {
    await AccountStorage.saveAccount('shop', { ...signedIn, nick: 'shop', type: 'tb', app_key: 'old' })
    await AccountStorage.saveAccount('shop', { nick: 'shop', type: 'tb', access_token: 'new' })
    const record = native.json('accounts.json').currentAccount.shop_tb
    expect(record).not.toHaveProperty('app_key')
    expect(record).not.toHaveProperty('refresh_token')
  })

  it('rejects and keeps the file when an encryption fails', async () => {
    await AccountStorage.saveAccount('first', { nick: 'first', access_token: 'a' })
    const before = native.file('accounts.json')
    native.fail('encrypt_text', 'cipher unavailable')
    await expect(AccountStorage.saveAccount('second', { nick: 'second', access_token: 'b' })).rejects.toBe('cipher unavailable')
    expect(native.file('accounts.json')).toBe(before)
    expect(logged).toContain('保存账号数据失败: cipher unavailable')
  })

  it('loses no account when saves and deletions overlap', async () => {
    await AccountStorage.saveAccount('gone', { nick: 'gone' })
    const nicks = ['a', 'b', 'c', 'd', 'e']
    await Promise.all([
      ...nicks.map((nick) => AccountStorage.saveAccount(nick, { nick, access_token: `t-${nick}` })),
      AccountStorage.deleteAccountRecord('gone_tb'),
    ])
    expect(Object.keys(native.json('accounts.json').currentAccount).sort()).toEqual(nicks.map((n) => `${n}_tb`))
  })
})

describe('a read error', () => {
  const intact = JSON.stringify({ currentAccount: { keep_tb: { nick: 'keep', access_token: 'sealed-x' } } }, null, 2)

  it.each(['file not found', 'failed to open file: No such file or directory'])('"%s" counts as an empty file, not damage', async (failure) => {
    native.putFile('accounts.json', intact)
    native.fail('plugin:fs|read_text_file', failure, 1)
    await AccountStorage.saveAccount('new', { nick: 'new' })
    expect(Object.keys(native.json('accounts.json').currentAccount)).toEqual(['new_tb'])
    expect(native.writes).toEqual(['vyn_data/accounts.json'])
  })
})

describe('loadAccountList', () => {
  it('skips keys without a nick part, and falls back for tokens that do not open', async () => {
    const legacy = btoa(encodeURIComponent('旧令牌'))
    native.putFile(
      'accounts.json',
      JSON.stringify({
        currentAccount: {
          _tb: { nick: '', access_token: 'x' },
          empty_tb: null,
          old_tb: { nick: 'old', access_token: legacy, refresh_token: 'not base64!', token_type: '' },
        },
      }),
    )
    const list = await AccountStorage.loadAccountList()
    expect(Object.keys(list)).toEqual(['old_tb'])
    expect(list.old_tb).toEqual({ nick: 'old', access_token: '旧令牌', refresh_token: 'not base64!', token: '', token_type: 'Bearer' })
    expect(logged).toContain('解密 access_token 失败: Error: 解密失败: authentication failed')
  })
})

describe('deleteAccountRecord', () => {
  it('removes the record, and writes nothing for an empty key or one without a record', async () => {
    await AccountStorage.saveAccount('a', { nick: 'a' })
    await AccountStorage.saveAccount('b', { nick: 'b' })
    native.writes.length = 0
    await expect(AccountStorage.deleteAccountRecord('')).resolves.toBe(true)
    await expect(AccountStorage.deleteAccountRecord('nobody_tb')).resolves.toBe(true)
    expect(native.writes).toEqual([])
    await expect(AccountStorage.deleteAccountRecord('a_tb')).resolves.toBe(true)
    expect(Object.keys(native.json('accounts.json').currentAccount)).toEqual(['b_tb'])
    expect(logged).toContain('删除账号: a_tb')
  })
})

it('writes no token or passphrase to the diagnostic output', async () => {
  await AccountStorage.saveAccount(signedIn.nick, signedIn)
  native.fail('decrypt_text', 'bridge down')
  await AccountStorage.loadAccountList()
  const output = logged.join('\n')
  for (const secret of [settings.TOKEN_PASSPHRASE, 'auth-code-1', 'access-1', 'refresh-1']) {
    expect(output).not.toContain(secret)
  }
})
