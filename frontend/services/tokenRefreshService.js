// Renews the tokens of every account in its last 15 minutes, checking every 5 minutes. Runs in
// the main window for the life of its page.
import { useAccountStore } from '@/stores/account.js'
import { AccountStorage } from './accountStorage.js'
import { buildRequest, resultOf, tokenOf } from './orderProtocol.js'
import { CONNECTION_KEYS, orderServerSession } from './orderServerSession.js'

const TOKEN_LIFETIME_MS = 2 * 60 * 60 * 1000
const START_DELAY_MS = 1000

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms))
const reason = (error) => (typeof error === 'string' ? error : error?.message)

export class TokenRefreshService {
  constructor({ accountStore = useAccountStore(), makeSession = () => orderServerSession(CONNECTION_KEYS.tokenRefresh) } = {}) {
    this.accountStore = accountStore
    this.makeSession = makeSession
    this.refreshSession = null
    this.refreshInterval = null
    this.checkInterval = 5 * 60 * 1000
    this.refreshThreshold = 15 * 60 * 1000
  }

  async init() {
    console.log('🔄 Token刷新服务初始化...')
    this.refreshSession = this.makeSession()
    await wait(START_DELAY_MS)
    await this.accountStore.loadAccounts()
    this.startAutoRefresh()
    console.log('✅ Token刷新服务启动成功')
  }

  startAutoRefresh() {
    this.checkAndRefreshTokens()
    this.refreshInterval = setInterval(() => this.checkAndRefreshTokens(), this.checkInterval)
    console.log(`⏰ Token自动刷新已启动，每${this.checkInterval / 60000}分钟检查一次`)
  }

  async checkAndRefreshTokens() {
    console.log('🔍 检查token过期情况...')
    const records = Object.values(this.accountStore.accounts)
    if (records.length === 0) {
      console.log('📭 没有需要检查的账号')
      return
    }
    let refreshed = 0
    let failed = 0
    for (const account of records) {
      try {
        const remaining = account.lastLoginTime + TOKEN_LIFETIME_MS - Date.now()
        const minutes = Math.round(remaining / 60000)
        if (remaining > 0 && remaining < this.refreshThreshold) {
          console.log(`🔄 账号 ${account.nick} 即将过期，剩余${minutes}分钟，开始刷新...`)
          if (await this.refreshAccountToken(account)) refreshed += 1
          else failed += 1
        } else if (remaining <= 0) {
          console.log(`⚠️ 账号 ${account.nick} 已过期`)
        } else {
          console.log(`✅ 账号 ${account.nick} 正常，剩余${minutes}分钟`)
        }
      } catch (error) {
        console.error(`❌ 检查账号 ${account.nick} 时出错:`, reason(error))
        failed += 1
      }
    }
    console.log(`📊 Token检查完成: ${refreshed}个已刷新，${failed}个失败`)
  }

  async refreshAccountToken(account) {
    if (!account.refresh_token) {
      console.log(`❌ 账号 ${account.nick} 没有refresh_token`)
      return false
    }
    try {
      console.log(`🔄 刷新账号 ${account.nick} 的token...`)
      const request = buildRequest('REFRESH_TOKEN', { refresh_token: account.refresh_token, app_key: account.app_key })
      const r = resultOf(await this.refreshSession.send(request))
      if (r?.success !== true) {
        // The server puts its reason in R itself; one inside R's data is taken first.
        console.log(`❌ 账号 ${account.nick} token刷新失败:`, r?.data?.errorMessage || r?.errorMessage || '刷新失败')
        return false
      }
      // A success without tokens keeps the former record, which can still be renewed next time.
      const token = tokenOf(r)
      if (!token) {
        console.log(`❌ 账号 ${account.nick} token刷新失败:`, '回复中没有token')
        return false
      }
      const renewed = {
        ...account,
        expires_in: token.expires_in,
        access_token: token.access_token,
        refresh_token: token.refresh_token,
        token_type: token.token_type,
        app_key: token.app_key ?? account.app_key,
        lastLoginTime: Date.now(),
      }
      // Not over a record deleted or signed in anew while the reply was on its way.
      await AccountStorage.saveAccount(account.nick, renewed, { replacing: account.lastLoginTime })
      await this.accountStore.loadAccounts()
      console.log(`✅ 账号 ${account.nick} token刷新成功`)
      return true
    } catch (error) {
      console.error(`❌ 刷新账号 ${account.nick} token时出错:`, reason(error))
      return false
    }
  }
}

let instance = null

export function getTokenRefreshService() {
  instance ??= new TokenRefreshService()
  return instance
}
