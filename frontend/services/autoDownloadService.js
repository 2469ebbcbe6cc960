// Per shop account with automatic downloading on, a repeating timer sweeps the orders waiting for
// shipment and queues the design archive of every packed template order not yet downloaded.
import { useAccountStore } from '@/stores/account.js'
import { AccountStorage } from './accountStorage.js'
import {
  archiveUrl,
  downloadedTask,
  generateImageName,
  hasFolder,
  hasLiveTask,
  isSweepCandidate,
  isTokenExpired,
  PAGE_SIZE,
  pageBatches,
  pageQuery,
} from './autoDownloadRules.js'
import { accountKey } from './accountKey.js'
import { retryImageMark } from './downloadCompletion.js'
import { DownloadConfigStorage } from './downloadConfigStorage.js'
import { DownloadService } from './downloadService.js'
import { readBackEntry } from './downloadStates.js'
import { CONNECTION_KEYS, orderServerSession } from './orderServerSession.js'
import { buildRequest, resultOf } from './orderProtocol.js'

const intervalOf = (config) => config.refreshInterval || 10

export class AutoDownloadService {
  constructor(session = orderServerSession(CONNECTION_KEYS.autoDownload)) {
    this.session = session
    this.timers = new Map()
    this.isRunning = false
    this.downloadStore = null
    this.storeLoad = null
    // Archive URLs being queued right now: an overlapping sweep must not queue them as well.
    this.queueing = new Set()
  }

  async getValidAccounts() {
    try {
      const file = await AccountStorage.readAccountsFile()
      if (!file.currentAccount) return []
      const entries = []
      for (const [accountKey, stored] of Object.entries(file.currentAccount)) {
        try {
          if (isTokenExpired(stored)) {
            console.log('账号 ' + accountKey + ' 的token已过期，跳过自动下载')
            continue
          }
          const config = await DownloadConfigStorage.getAutoDownloadConfig(accountKey)
          if (!config.autoDownloadEnabled) {
            console.log('账号 ' + accountKey + ' 自动下载未开启，跳过')
            continue
          }
          if (!hasFolder(config)) {
            console.log('账号 ' + accountKey + ' 未配置下载路径，跳过')
            continue
          }
          const refreshInterval = intervalOf(config)
          entries.push({ accountKey, config, refreshInterval })
          console.log('账号 ' + accountKey + ' 符合自动下载条件，刷新间隔: ' + refreshInterval + '秒')
        } catch (error) {
          console.error('处理账号 ' + accountKey + ' 时出错:', error)
        }
      }
      return entries
    } catch (error) {
      console.error('获取有效账号失败:', error)
      return []
    }
  }

  async start() {
    if (this.isRunning) {
      console.log('自动下载服务已经在运行中')
      return false
    }
    console.log('启动自动下载服务...')
    this.isRunning = true
    try {
      const entries = await this.getValidAccounts()
      if (entries.length === 0) {
        console.log('没有符合条件的账号进行自动下载')
        return false
      }
      console.log('找到 ' + entries.length + ' 个符合条件的账号')
      for (const entry of entries) this.setupTimerForAccount(entry)
      console.log('自动下载服务启动成功')
      return true
    } catch (error) {
      console.error('启动自动下载服务失败:', error)
      this.isRunning = false
      return false
    }
  }

  setupTimerForAccount(entry) {
    this.stopTimer(entry.accountKey)
    console.log('为账号 ' + entry.accountKey + ' 设置定时器，间隔: ' + entry.refreshInterval + '秒')
    const timer = setInterval(() => {
      console.log('定时器触发，执行账号 ' + entry.accountKey + ' 的自动下载')
      this.executeAutoDownload(entry)
    }, entry.refreshInterval * 1000)
    this.timers.set(entry.accountKey, timer)
  }

  stopTimer(accountKey) {
    if (!this.timers.has(accountKey)) return false
    clearInterval(this.timers.get(accountKey))
    this.timers.delete(accountKey)
    return true
  }

  // The settings an account sweeps with, or why it may not sweep, as its log line.
  async eligibility(accountKey, stored) {
    if (!stored) return { refusal: '账号 ' + accountKey + ' 不存在' }
    if (isTokenExpired(stored)) return { refusal: '账号 ' + accountKey + ' 的token已过期' }
    const config = await DownloadConfigStorage.getAutoDownloadConfig(accountKey)
    if (!config.autoDownloadEnabled) return { refusal: '账号 ' + accountKey + ' 自动下载未开启' }
    if (!hasFolder(config)) return { refusal: '账号 ' + accountKey + ' 未配置下载路径' }
    return { config }
  }

  // Called after every save of an account's settings and after a sign-in: an account that no
  // longer qualifies loses its timer.
  async addAccount(accountKey) {
    try {
      const stored = (await AccountStorage.readAccountsFile()).currentAccount?.[accountKey]
      const { refusal, config } = await this.eligibility(accountKey, stored)
      if (refusal) {
        console.log(refusal)
        if (this.timers.has(accountKey)) this.removeAccount(accountKey)
        return false
      }
      this.setupTimerForAccount({ accountKey, config, refreshInterval: intervalOf(config) })
      console.log('已添加账号 ' + accountKey + ' 到自动下载')
      return true
    } catch (error) {
      console.error('添加账号 ' + accountKey + ' 到自动下载失败:', error)
      return false
    }
  }

  removeAccount(accountKey) {
    if (!this.stopTimer(accountKey)) {
      console.log('账号 ' + accountKey + ' 不在自动下载列表中')
      return false
    }
    console.log('已从自动下载中移除账号 ' + accountKey)
    return true
  }

  // The account's current record: a token renewed since the timer was set up is the one to use.
  async currentAccount(accountKey) {
    const store = useAccountStore()
    if (!store.accounts[accountKey]) await store.loadAccounts()
    const account = store.accounts[accountKey]
    if (!account) throw new Error('账号 ' + accountKey + ' 不存在')
    return account
  }

  async executeAutoDownload(entry) {
    const { accountKey, config } = entry
    console.log('开始执行账号 ' + accountKey + ' 的自动下载任务')
    const startedAt = new Date()
    try {
      const account = await this.currentAccount(accountKey)
      console.log('账号信息:', { nick: account.nick, type: account.type, expires_in: account.expires_in })
      console.log('自动下载配置:', config)
      await this.simulateDownload(account, config)
      const executionTime = startedAt.toLocaleString()
      console.log('账号 ' + accountKey + ' 的自动下载任务执行完成，执行时间: ' + executionTime)
      return { success: true, accountKey, executionTime }
    } catch (error) {
      console.error('账号 ' + accountKey + ' 的自动下载任务失败:', error)
      return { success: false, accountKey, error: error?.message ?? String(error) }
    }
  }

  async requestPage(pageNo, token) {
    console.log('正在获取第 ' + pageNo + ' 页数据...')
    const result = await this.session.send(buildRequest('GET_TRADES_SOLD_NEW', pageQuery(pageNo), token))
    console.log('第 ' + pageNo + ' 页响应:', result)
    const r = resultOf(result)
    if (r?.success === true && r.data) return { orders: r.data.order_list ?? [], total: r.data.total_num ?? 0 }
    console.warn('第 ' + pageNo + ' 页请求失败或无数据')
    return { orders: [], total: 0 }
  }

  // One sweep of an account (decrypted record): page 1, then the further pages a few at a time.
  async simulateDownload(account, config) {
    try {
      const token = account.access_token
      console.log('开始获取账号 ' + (account.nick || '未知') + ' 的订单数据...')
      const first = await this.requestPage(1, token)
      if (!first.total) {
        console.log('没有找到订单数据')
        return []
      }
      console.log('共找到 ' + first.total + ' 条订单数据，开始分页获取...')
      const orders = [...first.orders]
      if (first.orders.length > 0) console.log('已获取第 1 页，共 ' + first.orders.length + ' 条订单')
      const batches = pageBatches(first.total)
      console.log('总共 ' + Math.ceil(first.total / PAGE_SIZE) + ' 页，每页 ' + PAGE_SIZE + ' 条')
      // Every request of a batch has ended, failed or not, before the next batch starts.
      for (const batch of batches) {
        const pages = await Promise.allSettled(batch.map((pageNo) => this.requestPage(pageNo, token)))
        const failed = pages.find((page) => page.status === 'rejected')
        if (failed) {
          console.error('获取第 ' + batch.at(-1) + ' 页数据时出错:', failed.reason)
          continue
        }
        pages.forEach(({ value: page }, n) => {
          if (page.orders.length === 0) return
          console.log('已获取第 ' + batch[n] + ' 页，共 ' + page.orders.length + ' 条订单')
          orders.push(...page.orders)
        })
      }
      console.log('所有订单数据获取完成，共 ' + orders.length + ' 条订单')
      if (config.defaultDownloadPath) {
        console.log('订单将下载到: ' + config.defaultDownloadPath)
        await this.processOrdersDownload(orders, config, account)
      }
      return orders
    } catch (error) {
      console.error('获取订单数据时发生错误:', error)
      throw error
    }
  }

  async processOrdersDownload(orders, config, account) {
    if (orders.length === 0) {
      console.log('没有订单需要下载')
      return
    }
    const store = await this.getDownloadStore()
    // Downloads of earlier runs count too: a mark refused before a restart is sent again after it.
    const history = (await DownloadConfigStorage.getDownloadHistory(accountKey(account))).data.map(readBackEntry)
    console.log('开始处理 ' + orders.length + ' 个订单的下载...')
    for (const order of orders) {
      if (!isSweepCandidate(order)) continue
      const url = archiveUrl(globalThis.VUE_APP_BASE_API, order.tid)
      const tasks = Object.values(store.tasks)
      // Downloaded already, yet the server does not count it as downloaded: only the mark again.
      const downloaded = downloadedTask(tasks, url) ?? downloadedTask(history, url)
      if (downloaded) {
        retryImageMark(order.tid, downloaded.userinfo)
        continue
      }
      if (this.queueing.has(url) || hasLiveTask(tasks, url)) continue
      this.queueing.add(url)
      try {
        const fileName = generateImageName(order) + '.zip'
        const queued = await DownloadService.addDownloadTask({
          orderId: order.tid,
          fileName,
          url,
          userinfo: account,
          savePath: config.defaultDownloadPath,
        })
        if (queued.success) {
          store.addTask({ id: queued.taskId, orderId: order.tid, fileName, url, orderIds: [], userinfo: account })
        }
      } finally {
        this.queueing.delete(url)
      }
    }
    console.log('订单处理完成，共处理 ' + orders.length + ' 个订单')
  }

  getDownloadStore() {
    if (this.downloadStore) return Promise.resolve(this.downloadStore)
    this.storeLoad ??= import('@/stores/download.js').then(({ useDownloadStore }) => {
      this.downloadStore = useDownloadStore()
      return this.downloadStore
    })
    return this.storeLoad
  }
}

export const autoDownloadService = new AutoDownloadService()
