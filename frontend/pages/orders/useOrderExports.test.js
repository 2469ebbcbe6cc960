// The exports' choices: which ticked orders go, under which names and addresses, into which folder,
// and what the store and the seller are told. The download service and the folder settings are
// stand-ins here; the end-to-end suite runs the real ones.
import { ElMessage } from 'element-plus'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { ref } from 'vue'
import { settings } from '@/settings.js'
import { normalizeOrder } from './orderRecords.js'
import { useOrderExports } from './useOrderExports.js'

const native = vi.hoisted(() => ({ defaultFolder: '/default', results: [], tasks: [] }))
vi.mock('@/services/downloadService.js', () => ({
  downloadService: { addDownloadTask: vi.fn(async (task) => native.results.shift() ?? { success: true, taskId: `t-${task.fileName}` }) },
}))
vi.mock('@/services/downloadConfigStorage.js', () => ({
  DownloadConfigStorage: { getDefaultDownloadPath: vi.fn(async () => native.defaultFolder), getDownloadPathOrFallback: vi.fn(async () => '/last') },
}))
vi.mock('@/stores/download.js', () => ({ useDownloadStore: () => ({ addTask: (task) => native.tasks.push(task) }) }))

const { downloadService } = await import('@/services/downloadService.js')

const ACCOUNT = { nick: 'shop:a', type: 'tb', seller_id: '9' }
const ORDERS = [
  { tid: '1', buyer_nick: 'a', c2btype: 'vyn', imgzip: false, orders: [] },
  { tid: '2', buyer_nick: 'b', c2btype: 'vyn', imgzip: true, orders: [{ oid: '21', sku_properties_name: '色:红' }] },
  { tid: '3', buyer_nick: 'c', c2btype: 'afterbuy', imgzip: true, orders: [{ oid: '31' }] },
  { tid: '4', buyer_nick: 'd', c2btype: 'vyn', imgzip: true, orders: [] },
].map(normalizeOrder)

let replies
let dialog
const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

function setUp(ticked) {
  const context = { account: ACCOUNT, accountKey: 'shop_tb', sellerId: '9', send: vi.fn(async (command) => replies[command]) }
  const list = { checkedOrders: ref(ticked), findOrder: (tid) => ORDERS.find((o) => o.tid === String(tid)), refreshOrder: vi.fn() }
  dialog = ref({ showDialog: vi.fn(async () => ({ canceled: false, directoryPath: '/picked' })) })
  return { context, list, exports: useOrderExports(context, list, dialog) }
}

beforeEach(() => {
  native.defaultFolder = '/default'
  native.results = []
  native.tasks = []
  replies = {}
  for (const kind of ['success', 'warning', 'error']) vi.spyOn(ElMessage, kind).mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  vi.clearAllMocks()
  vi.restoreAllMocks()
})

const queued = () => downloadService.addDownloadTask.mock.calls.map(([task]) => task)

describe('exportCheckedArchives', () => {
  test('of the ticked orders only the packed Quillora ones go, each into the default folder', async () => {
    const { exports } = setUp(['1', '4', '3', '2'])
    await exports.exportCheckedArchives()
    await flush()
    expect(queued()).toEqual([
      { orderId: '4', fileName: 'd_4.zip', url: `${settings.VUE_APP_BASE_API}/zip/4.zip`, savePath: '/default', userinfo: ACCOUNT },
      { orderId: '2', fileName: 'b_2_色_红.zip', url: `${settings.VUE_APP_BASE_API}/zip/2.zip`, savePath: '/default', userinfo: ACCOUNT },
    ])
    await vi.waitFor(() => expect(native.tasks).toHaveLength(2))
    expect(native.tasks.map((t) => [t.id, t.orderId, t.orderIds])).toEqual([['t-d_4.zip', '4', []], ['t-b_2_色_红.zip', '2', []]])
    expect(dialog.value.showDialog).not.toHaveBeenCalled()
  })

  test('without a default folder the dialog lists the names without ".zip"; cancelling queues nothing', async () => {
    native.defaultFolder = ''
    const { exports } = setUp(['2', '4'])
    dialog.value.showDialog.mockResolvedValueOnce({ canceled: true })
    await exports.exportCheckedArchives()
    expect(dialog.value.showDialog).toHaveBeenCalledWith({
      orderList: [{ orderId: '2', fileName: 'b_2_色_红' }, { orderId: '4', fileName: 'd_4' }],
      defaultPath: '/last',
    })
    expect(queued()).toEqual([])
    expect(ElMessage.error).not.toHaveBeenCalled()
    expect(ElMessage.warning).not.toHaveBeenCalled()
  })

  test.each([
    ['nothing ticked', [], '请至少勾选一条订单'],
    ['nothing packed', ['1', '3'], '没有符合条件的订单可导出'],
  ])('%s: the warning and no download', async (_, ticked, warning) => {
    const { exports } = setUp(ticked)
    await exports.exportCheckedArchives()
    expect(ElMessage.warning).toHaveBeenCalledWith(warning)
    expect(queued()).toEqual([])
  })

  test('a refused queueing shows its message and adds nothing to the store', async () => {
    native.results = [{ success: false, taskId: null, message: '添加任务失败: 无可用文件名' }]
    const { exports } = setUp(['4'])
    await exports.exportCheckedArchives()
    await flush()
    expect(ElMessage.error).toHaveBeenCalledWith('添加任务失败: 无可用文件名')
    expect(native.tasks).toEqual([])
  })
})

describe('other exports', () => {
  test('the memo table of the ticked orders: its name, address and order id, with the ticked numbers in the store', async () => {
    replies.SELLER_EXPORT_VYN_MEMO = { success: true, data: { success: true, data: { url: 'export-1/2.xlsx' } } }
    const { context, exports } = setUp(['2', '1'])
    await exports.exportMemoTable()
    expect(context.send).toHaveBeenCalledWith('SELLER_EXPORT_VYN_MEMO', { tid_list: ['2', '1'] })
    expect(queued()).toEqual([{ orderId: '2', fileName: '2.xlsx', url: `${settings.MEMO_TABLE_BASE_URL}/export-1/2.xlsx`, savePath: '/default', userinfo: ACCOUNT }])
    expect(native.tasks[0]).toMatchObject({ orderId: '2', fileName: '2.xlsx', orderIds: ['2', '1'], userinfo: ACCOUNT })
  })

  test.each([
    ['with its errorMessage', { success: true, data: { success: false, errorMessage: '订单不存在: 9' } }, '订单不存在: 9'],
    ['without one', { success: true, data: { success: false } }, '表格导出失败'],
    ['a failed exchange', { success: false, error: 'refused' }, '表格导出失败'],
  ])('a refused memo table %s', async (_, reply, message) => {
    replies.SELLER_EXPORT_VYN_MEMO = reply
    const { exports } = setUp(['2'])
    await exports.exportMemoTable()
    expect(ElMessage.error.mock.calls).toEqual([[message]])
    expect(queued()).toEqual([])
  })

  test('a single picture downloads from the image node under its copy, line and position', async () => {
    const { exports } = setUp([])
    const line = { oid: '99' }
    await exports.downloadPicture(`${settings.IMAGE_HOST}/pic/a.PNG?x=1&preview=true`, 1, line, { copy: 3 }, '9')
    expect(queued()).toEqual([{ orderId: '9', fileName: '3份_99_2.png', url: `${settings.IMAGE_NODE_HOST}:7000/pic/a.PNG?x=1`, savePath: '/default', userinfo: ACCOUNT }])
  })

  test('a pack that the server refuses shows its reason and re-reads nothing; an exchange that fails warns', async () => {
    replies.VYN_ORDER_ZIP = { success: true, data: { success: false, errorMessage: '该订单没有可打包的定制图片' } }
    const { list, exports } = setUp([])
    await exports.packOrder('1')
    expect(ElMessage.error).toHaveBeenCalledWith('该订单没有可打包的定制图片')
    replies.VYN_ORDER_ZIP = { success: false, error: 'TCP请求失败' }
    await exports.packOrder('1')
    expect(ElMessage.warning).toHaveBeenCalledWith('订单打包中，请稍后刷新页面重新查看')
    expect(list.refreshOrder).not.toHaveBeenCalled()
  })
})
