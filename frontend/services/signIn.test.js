import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { setTransport } from '@/shell/bridge.js'
import { useAccountStore } from '@/stores/account.js'
import { AccountStorage } from './accountStorage.js'
import { autoDownloadService } from './autoDownloadService.js'
import { authorizeUrl, createSignIn, NO_TOKEN_TEXT, openSignInPage, parseDeepLinkQuery, unopenedPageText } from './signIn.js'
import { installFakeNative, removeFakeNative } from './testing/fakeNative.js'

const CONFIG = {
  OAUTH_AUTHORIZE_URL: 'https://oauth.shop.example/authorize',
  OAUTH_CLIENT_ID: '12345678',
  OAUTH_REDIRECT_URI: 'https://vendor.example/authorize/callback/12345678?redirect_param=redirectApp',
  OAUTH_STATE: 'st',
}

const TOKENS = { expires_in: 7200, app_key: '12345678', access_token: 'acc-1', refresh_token: 'ref-1', token_type: 'Bearer' }

describe('the authorisation URL and the deep-link query', () => {
  it('carries the five members in order, the redirect encoded as a URI component', () => {
    expect(authorizeUrl(CONFIG)).toBe(
      'https://oauth.shop.example/authorize?response_type=code&client_id=12345678' +
        '&redirect_uri=https%3A%2F%2Fvendor.example%2Fauthorize%2Fcallback%2F12345678%3Fredirect_param%3DredirectApp' +
        '&state=st&view=web',
    )
  })

  it.each([
    ['quillora://oauth/callback', {}],
    ['quillora://cb?', {}],
    ['quillora://cb?nick=a+b%3Ac&token=x%2By', { nick: 'a b:c', token: 'x+y' }],
    ['quillora://cb?token=one&token=two', { token: 'two' }],
    ['quillora://cb?nick=n?token=after-second-mark', { nick: 'n' }],
    ['quillora://cb?nick=%E5%BA%97%E9%93%BA&seller_id=9&type=tb', { nick: '店铺', seller_id: '9', type: 'tb' }],
  ])('%s reads as %j', (url, query) => {
    expect(parseDeepLinkQuery(url)).toEqual(query)
  })
})

describe('handling deep links', () => {
  let native
  let store
  let sent
  let replies
  let shown
  let refreshed
  let logged

  // The page's own session, answering each EXCHANGE_TOKEN with the next scripted reply.
  const session = {
    async send(text) {
      sent.push(JSON.parse(text))
      const next = replies.shift()
      if (next instanceof Error) throw next
      return next
    },
  }
  const replyWith = (r) => ({ success: true, data: r })

  const signIn = () => createSignIn({ accountStore: store, session, refreshAccounts: () => refreshed++, showError: (m) => shown.push(m) })

  beforeEach(() => {
    native = installFakeNative()
    setActivePinia(createPinia())
    store = useAccountStore()
    sent = []
    replies = []
    shown = []
    refreshed = 0
    logged = []
    for (const level of ['log', 'warn', 'error']) {
      vi.spyOn(console, level).mockImplementation((...args) => logged.push(args.map(String).join(' ')))
    }
    vi.spyOn(autoDownloadService, 'addAccount')
  })
  afterEach(() => {
    removeFakeNative()
    vi.restoreAllMocks()
  })

  it('exchanges the code, saves the record under the cut key, tells the automatic downloads, reloads', async () => {
    replies.push(replyWith({ success: true, data: { token: TOKENS } }))
    const page = signIn()
    await page.handleDeepLink('quillora://oauth/callback?nick=shop%3Aassistant&token=code-1&type=tb&seller_id=2201')

    expect(sent).toEqual([{ command: 'EXCHANGE_TOKEN', data: { user_nick: 'shop:assistant', code: 'code-1' } }])
    const saved = native.json('accounts.json').currentAccount
    expect(Object.keys(saved)).toEqual(['shop_tb'])
    expect(Object.keys(saved.shop_tb).filter((m) => !m.endsWith('_encrypted'))).toEqual([
      'nick', 'token', 'type', 'seller_id', 'expires_in', 'app_key', 'access_token', 'refresh_token', 'token_type', 'lastLoginTime',
    ])
    const accounts = await AccountStorage.loadAccountList()
    expect(accounts.shop_tb).toMatchObject({ nick: 'shop:assistant', token: 'code-1', seller_id: '2201', ...TOKENS })
    expect(autoDownloadService.addAccount).toHaveBeenCalledWith('shop_tb')
    expect(refreshed).toBe(1)
    expect(store.autoDownloadConfigs).toHaveProperty('default')
    expect(shown).toEqual([])
    expect(logged.join('\n')).not.toMatch(/code-1|acc-1|ref-1|token=/)
  })

  it('exchanges a link once, however often and by whichever route it arrives', async () => {
    replies.push(replyWith({ success: true, data: { token: TOKENS } }))
    const page = signIn()
    const link = 'quillora://oauth/callback?nick=shop&token=code-2&type=tb&seller_id=1'
    await page.handleDeepLink(link)
    await page.handleDeepLink(new CustomEvent('deep-link-url', { detail: link }))
    await page.handleDeepLink(link)
    expect(sent).toHaveLength(1)
    // A new page instance starts with no handled codes.
    replies.push(replyWith({ success: false, errorMessage: '授权码无效或已使用' }))
    await signIn().handleDeepLink(link)
    expect(sent).toHaveLength(2)
  })

  it('sends an exchange with empty data for the first link without a query, and nothing after', async () => {
    replies.push(replyWith({ success: false }), replyWith({ success: false }))
    const page = signIn()
    await page.handleDeepLink('quillora://oauth/callback')
    await page.handleDeepLink('quillora://other?nick=shop')
    expect(sent).toEqual([{ command: 'EXCHANGE_TOKEN', data: {} }])
    expect(shown).toEqual([])
  })

  it('shows a refused exchange\'s errorMessage only, saves nothing and never retries the code', async () => {
    replies.push(replyWith({ success: false, errorMessage: '授权码已过期，请重新授权' }))
    const page = signIn()
    const link = 'quillora://cb?nick=shop&token=code-3'
    await page.handleDeepLink(link)
    await page.handleDeepLink(link)
    expect(shown).toEqual(['授权码已过期，请重新授权'])
    expect(sent).toHaveLength(1)
    expect(native.file('accounts.json')).toBeUndefined()
    expect(autoDownloadService.addAccount).not.toHaveBeenCalled()
  })

  it.each([
    ['the session cannot be opened', () => replies.push(new Error('连接失败: TCP请求失败'))],
    ['the reply holds no result', () => replies.push({ success: true })],
    ['the save fails', () => {
      replies.push(replyWith({ success: true, data: { token: TOKENS } }))
      native.fail('encrypt_text', 'cipher unavailable')
    }],
  ])('shows nothing and keeps the code handled when %s', async (_, arrange) => {
    arrange()
    const page = signIn()
    await page.handleDeepLink('quillora://cb?nick=shop&token=code-4')
    expect(shown).toEqual([])
    expect(refreshed).toBe(0)
    expect(page.handledCodes.has('code-4')).toBe(true)
    expect(logged.join('\n')).not.toContain('code-4')
  })

  it.each([
    ['no token', {}],
    ['a token of null', { token: null }],
    ['no access_token', { token: { ...TOKENS, access_token: '' } }],
    ['no refresh_token', { token: { ...TOKENS, refresh_token: undefined } }],
  ])('a successful exchange with %s saves nothing, keeps the former record and says so', async (_, data) => {
    await AccountStorage.saveAccount('shop', { nick: 'shop', type: 'tb', access_token: 'acc-old', refresh_token: 'ref-old' })
    const before = native.file('accounts.json')
    replies.push(replyWith({ success: true, data }))
    await signIn().handleDeepLink('quillora://cb?nick=shop&token=code-5&type=tb')
    expect(native.file('accounts.json')).toBe(before)
    expect(shown).toEqual([NO_TOKEN_TEXT])
    expect(refreshed).toBe(0)
    expect(autoDownloadService.addAccount).not.toHaveBeenCalled()
    expect(logged).toContain('登录换取token失败: 回复中没有token')
  })

  it('replaces the record of a renewed account whole', async () => {
    replies.push(replyWith({ success: true, data: { token: { ...TOKENS, extra: 1 } } }))
    replies.push(replyWith({ success: true, data: { token: { ...TOKENS, access_token: 'acc-2' } } }))
    const page = signIn()
    await page.handleDeepLink('quillora://cb?nick=shop&token=c1&type=tb&seller_id=1')
    await page.handleDeepLink('quillora://cb?nick=shop&token=c2&type=tb')
    const accounts = await AccountStorage.loadAccountList()
    expect(accounts.shop_tb.access_token).toBe('acc-2')
    expect(accounts.shop_tb).not.toHaveProperty('seller_id')
  })
})

describe('opening the shop platform\'s page', () => {
  let opened
  let refuse

  beforeEach(() => {
    opened = []
    refuse = false
    setTransport(async (message) => {
      const { cmd, args } = JSON.parse(message)
      opened.push([cmd, args.url])
      if (refuse) throw 'no browser'
      return 'null'
    })
    vi.spyOn(window, 'open').mockImplementation(() => null)
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    vi.spyOn(console, 'error').mockImplementation(() => {})
  })
  afterEach(() => {
    setTransport(null)
    vi.restoreAllMocks()
  })

  it('opens the authorisation page for "tb" and the platforms\' own pages for "dy" and "jd"', async () => {
    for (const type of ['tb', 'dy', 'jd', 'xx']) await openSignInPage(type)
    expect(opened.map(([cmd]) => cmd)).toEqual(Array(3).fill('plugin:opener|open_url'))
    expect(opened[0][1]).toMatch(/^http:\/\/127\.0\.0\.1:7100\/oauth\/authorize\?response_type=code&client_id=sandbox-app&/)
    expect(opened.slice(1).map(([, url]) => url)).toEqual(['http://127.0.0.1:7100/douyin', 'http://127.0.0.1:7100/jd'])
    expect(console.warn).toHaveBeenCalledWith('未知的登录类型:', 'xx')
  })

  it('asks the webview for a new window when the browser cannot be opened', async () => {
    refuse = true
    window.open.mockImplementation(() => ({}))
    await expect(openSignInPage('dy')).resolves.toBe(null)
    expect(window.open).toHaveBeenCalledWith('http://127.0.0.1:7100/douyin', '_blank')
    expect(console.error).toHaveBeenCalledWith('打开浏览器失败:', 'no browser')
  })

  it('tells the seller the address when neither the browser nor a window opens it, and only then', async () => {
    const lasting = []
    const page = createSignIn({ accountStore: null, session: null, refreshAccounts() {}, showError() {}, showLasting: (m) => lasting.push(m) })
    await page.openPage('jd')
    expect(lasting).toEqual([])
    refuse = true
    await page.reauthorize({ type: 'jd' })
    expect(lasting).toEqual([unopenedPageText('http://127.0.0.1:7100/jd')])
    expect(lasting[0]).toBe('无法打开浏览器，请复制以下地址到浏览器中打开: http://127.0.0.1:7100/jd')
  })
})
