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

// A full-screen overlay that locks the page until `work` ends, whichever way it ends. The library
// takes its mask away only once it has faded out, the page locked meanwhile: here it goes at once,
// and the page is free as soon as the answer is drawn.
export async function withOverlay(text, work) {
  const overlay = ElLoading.service({ lock: true, text, background: 'rgba(0, 0, 0, 0.7)' })
  try {
    return await work()
  } finally {
    overlay.close()
    overlay.handleAfterLeave()
  }
}

// Shows what a failed command shows; true when R reports success.
export function reportOutcome(command, result) {
  const failure = failureMessage(command, result)
  if (failure) ElMessage[failure.type](failure.message)
  return resultOf(result)?.success === true
}
