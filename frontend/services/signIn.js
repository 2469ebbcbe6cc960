// Signing a shop in: the shop platform's page in the system browser, the deep link that the
// vendor's callback opens, and the exchange of its code for tokens at the order server.
import { onOpenUrl, register } from '@/shell/deepLink.js'
import { openUrl } from '@/shell/opener.js'
import { settings } from '@/settings.js'
import { accountKey } from './accountKey.js'
import { AccountStorage } from './accountStorage.js'
import { autoDownloadService } from './autoDownloadService.js'
import { buildRequest, resultOf, tokenOf } from './orderProtocol.js'
import { CONNECTION_KEYS, orderServerSession } from './orderServerSession.js'

export const SHOP_TYPES = Object.freeze([
  { type: 'tb', label: '淘天店' },
  { type: 'dy', label: '抖音店' },
  { type: 'jd', label: '京东店' },
])

export function authorizeUrl(config = settings) {
  const query = [
    'response_type=code',
    `client_id=${config.OAUTH_CLIENT_ID}`,
    `redirect_uri=${encodeURIComponent(config.OAUTH_REDIRECT_URI)}`,
    `state=${config.OAUTH_STATE}`,
    'view=web',
  ]
  return `${config.OAUTH_AUTHORIZE_URL}?${query.join('&')}`
}

// Only "tb" leads to a deep link; the other two only show the shop platform's page.
export function signInPageOf(type, config = settings) {
  if (type === 'tb') return authorizeUrl(config)
  if (type === 'dy') return config.DOUYIN_HOME_URL
  if (type === 'jd') return config.JD_LOGIN_URL
  return null
}

export async function registerProtocol() {
  try {
    await register(settings.DEEP_LINK_SCHEME)
    console.log('协议注册成功')
  } catch (error) {
    console.error('协议注册失败:', error)
  }
}

// The members of the query between the first "?" and any second one; a repeated member keeps
// its last value.
export function parseDeepLinkQuery(url) {
  try {
    const query = String(url).split('?')[1]
    return query === undefined ? {} : Object.fromEntries(new URLSearchParams(query))
  } catch (error) {
    console.error('解析URL时出错:', error)
    return {}
  }
}

// The link without its query, which carries the code.
const withoutQuery = (url) => String(url).split('?')[0]

// Resolves to null, or to the page's address when neither the browser nor a window of the webview
// could open it (then the seller must be told: the page has no other way to show it).
export function openSignInPage(type) {
  const page = signInPageOf(type)
  if (!page) {
    console.warn('未知的登录类型:', type)
    return Promise.resolve(null)
  }
  return openUrl(page).then(
    () => null,
    (error) => {
      console.error('打开浏览器失败:', error)
      return window.open(page, '_blank') ? null : page
    },
  )
}

export const unopenedPageText = (page) => `无法打开浏览器，请复制以下地址到浏览器中打开: ${page}`

// A sign-in whose exchange answered success without tokens saves nothing and says so.
export const NO_TOKEN_TEXT = '登录失败: 服务器未返回token，请重新授权'

export function accountRecord(link, token, now = Date.now()) {
  const record = {}
  for (const member of ['nick', 'token', 'type', 'seller_id']) {
    if (link[member] !== undefined) record[member] = link[member]
  }
  for (const member of ['expires_in', 'app_key', 'access_token', 'refresh_token', 'token_type']) {
    record[member] = token?.[member]
  }
  record.type = link.type || 'tb'
  record.lastLoginTime = now
  return record
}

// The account page's side of a sign-in, one per page instance. `refreshAccounts` reloads the
// page's cards, `showError` shows a message to the seller, `showLasting` one that stays until closed.
export function createSignIn({
  accountStore,
  refreshAccounts,
  showError,
  showLasting,
  session = orderServerSession(CONNECTION_KEYS.tokenRefresh),
}) {
  const handledCodes = new Set()

  async function openPage(type) {
    const unopened = await openSignInPage(type)
    if (unopened) showLasting(unopenedPageText(unopened))
  }

  async function exchangeToken({ nick, token: code, type, seller_id }) {
    try {
      const reply = await session.send(buildRequest('EXCHANGE_TOKEN', { user_nick: nick, code }))
      const r = resultOf(reply)
      if (!r) return
      if (r.success !== true) {
        if (typeof r.errorMessage === 'string' && r.errorMessage !== '') showError(r.errorMessage)
        return
      }
      const token = tokenOf(r)
      if (!token) {
        console.error('登录换取token失败:', '回复中没有token')
        showError(NO_TOKEN_TEXT)
        return
      }
      const record = accountRecord({ nick, token: code, type, seller_id }, token)
      await AccountStorage.saveAccount(nick, record)
      await autoDownloadService.addAccount(accountKey(record))
      refreshAccounts()
      await accountStore.loadAllAutoDownloadConfigs()
    } catch (error) {
      console.error('登录换取token失败:', typeof error === 'string' ? error : error?.message)
    }
  }

  function handleDeepLink(input) {
    const url = typeof input === 'object' && input !== null && 'detail' in input ? input.detail : input
    console.log('收到 deep-link-url 事件:', withoutQuery(url))
    const { nick, token, type, seller_id } = parseDeepLinkQuery(url)
    // Every link without a code counts under the one absent code.
    if (handledCodes.has(token)) return Promise.resolve()
    handledCodes.add(token)
    return exchangeToken({ nick, token, type, seller_id })
  }

  // Links reach the page through the facility's notice (a list, the first taken) and, from a
  // second launch, as the window's "deep-link-url" event. Answers the function that ends both,
  // so a page left behind never exchanges a link that a later page instance handles too.
  function listen() {
    const unlistening = onOpenUrl((urls) => handleDeepLink(urls?.[0])).catch((error) => {
      console.error('监听deep link失败:', error)
      return () => {}
    })
    window.addEventListener('deep-link-url', handleDeepLink)
    return () => {
      window.removeEventListener('deep-link-url', handleDeepLink)
      unlistening.then((unlisten) => unlisten())
    }
  }

  return {
    handledCodes,
    exchangeToken,
    handleDeepLink,
    listen,
    openPage,
    reauthorize: (account) => openPage(account.type),
  }
}
