// What the order page knows of its shop, read once when the page is created, and its one session
// to the order server.
import { ElLoading, ElMessage } from 'element-plus'
import { accountKey } from '@/services/accountKey.js'
import { buildRequest, failureMessage, resultOf } from '@/services/orderProtocol.js'
import { CONNECTION_KEYS, orderServerSession } from '@/services/orderServerSession.js'

function storedAccount() {
  try {
    const record = JSON.parse(localStorage.getItem('currentAccount'))
    return typeof record === 'object' && record !== null ? record : {}
  } catch {
    return {}
  }
}

const shopNickOf = (nick) => (nick ? String(nick).split(':')[0] : '')

export function createOrderPageContext() {
  const account = storedAccount()
  const session = orderServerSession(CONNECTION_KEYS.orderPage)
  const context = {
    account,
    shopNick: shopNickOf(account.nick),
    sellerId: account.seller_id ?? '',
    accountKey: accountKey(account),
    // Taken from the account store once the page is mounted.
    token: '',
    // The session's result; rejects when no session can be had.
    send(command, data) {
      return session.send(buildRequest(command, data, context.token))
    },
  }
  return context
}

// The access token of the chosen account, loading the accounts first when the store lacks it.
export async function accessTokenOf(store, key) {
  if (!store.accounts[key]) await store.loadAccounts()
  return store.accounts[key]?.access_token ?? ''
}

// The overlay's fade, the library's transition duration.
export const OVERLAY_FADE_MS = 300

// A full-screen overlay that locks the page until `work` ends, whichever way it ends. The library
// fades it out over the whole fade whenever it closes, the page still locked: a reply of a few
// milliseconds made it flash dark and held the page for a third of a second. It fades out for as
// long as it has been fading in, the whole fade once it stood.
export async function withOverlay(text, work) {
  const overlay = ElLoading.service({ lock: true, text, background: 'rgba(0, 0, 0, 0.7)' })
  const shownAt = performance.now()
  try {
    return await work()
  } finally {
    const fade = Math.min(OVERLAY_FADE_MS, Math.round(performance.now() - shownAt))
    if (overlay.$el?.style) overlay.$el.style.transitionDuration = `${fade}ms`
    overlay.close()
  }
}

// Shows what a failed command shows; true when R reports success.
export function reportOutcome(command, result) {
  const failure = failureMessage(command, result)
  if (failure) ElMessage[failure.type](failure.message)
  return resultOf(result)?.success === true
}
