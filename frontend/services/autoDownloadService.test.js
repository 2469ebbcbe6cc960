import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useAccountStore } from '@/stores/account.js'
import { useDownloadStore } from '@/stores/download.js'
import { AccountStorage } from './accountStorage.js'
import { AutoDownloadService } from './autoDownloadService.js'
import { DownloadConfigStorage } from './downloadConfigStorage.js'
import { installFakeChannel, removeFakeChannel } from './testing/fakeChannel.js'
import { addFakeDownloads } from './testing/fakeDownloads.js'
import { installFakeNative, removeFakeNative } from './testing/fakeNative.js'

const KEY = 'shop_tb'
const FOLDER = '/home/seller/auto'
const API = 'http://api.test/api'
const account = (token) => ({ nick: 'shop:a', type: 'tb', seller_id: '1', expires_in: 7200, access_token: token, refresh_token: 'ref', token: 'code' })
const templateLine = { sku_properties_name: '颜色:红', customization: JSON.stringify({ pic: [], text: [{ id: 'template', content: 'A' }] }) }
const order = (tid, changes = {}) => ({ tid, buyer_nick: 'b', c2btype: 'vyn', imgzip: true, imgdownload: false, orders: [templateLine], ...changes })

let native
let downloads
let service
let server
let requests
let logged

// The order server behind the sweep's session: `server(page, token)` answers R, or throws to fail the send.
const session = {
  async send(text) {
    const request = JSON.parse(text)
    requests.push(request)
    await new Promise((resolve) => setTimeout(resolve, 0))
    return { success: true, data: server(request.data.page_no, request.token) }
  },
}
const listing = (orders, pageSize = 50) => (page) => ({
  success: true,
  data: { order_list: orders.slice((page - 1) * pageSize, page * pageSize), total_num: orders.length },
})

async function settle() {
  let seen = -1
  while (seen !== native.calls.length + requests.length) {
    seen = native.calls.length + requests.length
    await new Promise((resolve) => setTimeout(resolve, 40))
  }
}

async function tick(seconds) {
  vi.advanceTimersByTime(seconds * 1000)
  await settle()
}

const queuedUrls = () => native.calls.filter((call) => call.cmd === 'add_download_task').map((call) => call.args.url)
const setSettings = (settings) => DownloadConfigStorage.updateAutoDownloadConfig(settings, KEY)

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
  native = installFakeNative()
  downloads = addFakeDownloads(native)
  logged = []
  for (const level of ['log', 'warn', 'error']) {
    vi.spyOn(console, level).mockImplementation((...args) => logged.push(args.map(String).join(' ')))
  }
  requests = []
  server = listing([])
  globalThis.VUE_APP_BASE_API = API
  setActivePinia(createPinia())
  await AccountStorage.saveAccount('shop:a', account('acc-1'))
  await setSettings({ autoDownloadEnabled: true, refreshInterval: 30, defaultDownloadPath: FOLDER })
  service = new AutoDownloadService(session)
})
afterEach(() => {
  for (const key of [...service.timers.keys()]) service.removeAccount(key)
  removeFakeNative()
  vi.restoreAllMocks()
  vi.useRealTimers()
})

describe('start and the timers', () => {
  it('sweeps first one period after the start, then every period', async () => {
    expect(await service.start()).toBe(true)
    await tick(29)
    expect(requests).toEqual([])
    await tick(1)
    expect(requests).toHaveLength(1)
    await tick(30)
    expect(requests).toHaveLength(2)
    expect(await service.start()).toBe(false)
    expect(logged).toContain('自动下载服务已经在运行中')
  })

  it('answers false without an eligible account; a later addAccount still sets up a timer', async () => {
    await setSettings({ autoDownloadEnabled: false })
    expect(await service.start()).toBe(false)
    expect(logged).toContain('账号 shop_tb 自动下载未开启，跳过')
    await setSettings({ autoDownloadEnabled: true, refreshInterval: 0 })
    expect(await service.addAccount(KEY)).toBe(true)
    await tick(10)
    expect(requests).toHaveLength(1)
  })

  it.each([
    ['automatic download switched off', () => setSettings({ autoDownloadEnabled: false }), '账号 shop_tb 自动下载未开启'],
    ['the folder emptied', () => setSettings({ defaultDownloadPath: '  ' }), '账号 shop_tb 未配置下载路径'],
    ['the token run out', () => AccountStorage.saveAccount('shop:a', { ...account('acc-1'), expires_in: 0 }), '账号 shop_tb 的token已过期'],
    ['the account deleted', () => AccountStorage.deleteAccountRecord(KEY), '账号 shop_tb 不存在'],
  ])('addAccount after %s stops the running timer', async (_, change, line) => {
    await service.start()
    await change()
    expect(await service.addAccount(KEY)).toBe(false)
    expect(logged).toContain(line)
    expect(service.timers.has(KEY)).toBe(false)
    await tick(60)
    expect(requests).toEqual([])
  })

  it('removeAccount stops the timer once', async () => {
    await service.start()
    expect(service.removeAccount(KEY)).toBe(true)
    expect(service.removeAccount(KEY)).toBe(false)
    expect(logged).toContain('账号 shop_tb 不在自动下载列表中')
  })
})

describe('a sweep', () => {
  it('queues each packed template order into the folder, under its generated name, once', async () => {
    server = listing([order('11'), order('12', { imgdownload: true }), order('13', { c2btype: 'no' }), order('14')])
    await service.start()
    await tick(30)
    expect(requests[0]).toEqual({
      command: 'GET_TRADES_SOLD_NEW',
      token: 'acc-1',
      data: { page_no: 1, page_size: 50, custom_tools: ['vyn', 'afterbuy'], download_img: false, end_created: '', exportmemo: '', seller_flag: '', start_created: '', status: 'WAIT_SELLER_SEND_GOODS' },
    })
    expect(native.calls.filter((call) => call.cmd === 'add_download_task').map((call) => call.args)).toEqual([
      { url: `${API}/zip/11.zip`, fileNameDown: 'b_11_颜色_红.zip', userinfo: expect.not.objectContaining({ access_token: expect.anything() }), saveDir: FOLDER },
      { url: `${API}/zip/14.zip`, fileNameDown: 'b_14_颜色_红.zip', userinfo: expect.anything(), saveDir: FOLDER },
    ])
    const store = useDownloadStore()
    expect(store.downloadList.map(({ orderId, fileName, orderIds, status }) => ({ orderId, fileName, orderIds, status }))).toEqual([
      { orderId: '14', fileName: 'b_14_颜色_红.zip', orderIds: [], status: 'pending' },
      { orderId: '11', fileName: 'b_11_颜色_红.zip', orderIds: [], status: 'pending' },
    ])
  })

  it('does not queue an order again while its download is unfinished, but retries a failed one', async () => {
    server = listing([order('11'), order('12')])
    await service.start()
    await tick(30)
    const store = useDownloadStore()
    const [second, first] = store.downloadList.map((task) => task.id)
    store.updateTask(first, { status: 'Downloading', progress: 40 })
    store.updateTask(second, { status: { Error: '下载数据失败: cut' }, progress: 10 })
    await tick(30)
    expect(queuedUrls()).toEqual([`${API}/zip/11.zip`, `${API}/zip/12.zip`, `${API}/zip/12.zip`])
  })

  it('marks a downloaded order the server still lists as not downloaded, without downloading it again', async () => {
    const marks = installFakeChannel(() => ({ data: { success: true } }), { otherCommands: native.transport })
    try {
      server = listing([order('21')])
      await service.start()
      await tick(30)
      const store = useDownloadStore()
      const [task] = store.downloadList
      store.updateTask(task.id, { status: 'Completed', progress: 100 })
      await tick(30)
      expect(queuedUrls()).toEqual([`${API}/zip/21.zip`])
      expect(marks.requests().filter((r) => r.command)).toEqual([{ command: 'DOWNLOAD_ORDER_PIC', token: 'acc-1', data: { tid: '21' } }])
    } finally {
      removeFakeChannel()
    }
  })

  it('marks an order an earlier run downloaded, from its history entry, without downloading it again', async () => {
    const marks = installFakeChannel(() => ({ data: { success: true } }), { otherCommands: native.transport })
    try {
      const earlier = { id: 'old-1', orderId: '31', url: `${API}/zip/31.zip`, fileName: 'b_31_颜色_红.zip', userinfo: { nick: 'shop:a', type: 'tb' } }
      await DownloadConfigStorage.addDownloadHistory({ ...earlier, status: 'Downloading', progress: 100 }, KEY)
      await DownloadConfigStorage.addDownloadHistory({ ...earlier, id: 'old-2', orderId: '32', url: `${API}/zip/32.zip`, status: { Error: 'cut' }, progress: 30 }, KEY)
      server = listing([order('31'), order('32')])
      await service.start()
      await tick(30)
      expect(queuedUrls()).toEqual([`${API}/zip/32.zip`])
      expect(marks.requests().filter((r) => r.command)).toEqual([{ command: 'DOWNLOAD_ORDER_PIC', token: 'acc-1', data: { tid: '31' } }])
    } finally {
      removeFakeChannel()
    }
  })

  it('does not queue an order twice when two sweeps overlap', async () => {
    server = listing([order('11')])
    await service.start()
    vi.advanceTimersByTime(30000)
    vi.advanceTimersByTime(30000)
    await settle()
    expect(queuedUrls()).toEqual([`${API}/zip/11.zip`])
  })

  it('sends the token renewed since the timer was set up', async () => {
    server = listing([])
    await service.start()
    await tick(30)
    await AccountStorage.saveAccount('shop:a', account('acc-2'))
    await useAccountStore().loadAccounts()
    await tick(30)
    expect(requests.map((request) => request.token)).toEqual(['acc-1', 'acc-2'])
  })

  it('fetches 251 orders as page 1, then {2, 3, 4} and {5, 6}; a failed page drops its batch only', async () => {
    const orders = Array.from({ length: 251 }, (_, n) => order(String(1000 + n), { imgzip: false }))
    const pages = listing(orders)
    server = (page, token) => {
      if (page === 3) throw new Error('连接失败: TCP请求失败')
      return pages(page, token)
    }
    const got = await service.simulateDownload({ nick: 'shop:a', access_token: 'acc-1' }, { defaultDownloadPath: '' })
    expect(requests.map((request) => request.data.page_no)).toEqual([1, 2, 3, 4, 5, 6])
    expect(got.map((o) => o.tid)).toEqual([...orders.slice(0, 50), ...orders.slice(200)].map((o) => o.tid))
    expect(logged).toContain('获取第 4 页数据时出错: Error: 连接失败: TCP请求失败')
  })

  it('waits for every request of a batch, failed or not, before starting the next: at most 3 in flight', async () => {
    const pages = listing(Array.from({ length: 251 }, (_, n) => order(String(1000 + n), { imgzip: false })))
    let inFlight = 0
    let most = 0
    const slowSession = {
      async send(text) {
        const page = JSON.parse(text).data.page_no
        inFlight += 1
        most = Math.max(most, inFlight)
        try {
          await new Promise((resolve) => setTimeout(resolve, page === 3 ? 0 : 30))
          if (page === 3) throw new Error('连接失败: TCP请求失败')
          return { success: true, data: pages(page) }
        } finally {
          inFlight -= 1
        }
      },
    }
    const got = await new AutoDownloadService(slowSession).simulateDownload({ access_token: 'acc-1' }, { defaultDownloadPath: '' })
    expect(most).toBe(3)
    expect(got).toHaveLength(50 + 51)
  })

  it('ends with nothing queued when page 1 answers without success, and fails when it cannot be sent', async () => {
    server = () => ({ success: false, errorMessage: 'access_token无效，请重新授权' })
    await expect(service.simulateDownload({ access_token: 'x' }, { defaultDownloadPath: FOLDER })).resolves.toEqual([])
    expect(logged).toEqual(expect.arrayContaining(['第 1 页请求失败或无数据', '没有找到订单数据']))
    server = () => {
      throw new Error('连接失败: TCP请求失败')
    }
    await expect(service.executeAutoDownload({ accountKey: KEY, config: { defaultDownloadPath: FOLDER } })).resolves.toEqual({
      success: false, accountKey: KEY, error: '连接失败: TCP请求失败',
    })
    expect(downloads.tasks.size).toBe(0)
  })
})
