// The list's loading against a scripted order server behind the real session and bridge client.
import { ElMessage } from 'element-plus'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { effectScope, nextTick } from 'vue'
import { exchangeFails, installFakeChannel, removeFakeChannel } from '@/services/testing/fakeChannel.js'
import { tcpSessionManager } from '@/services/tcpSessionManager.js'
import { settings } from '@/settings.js'
import { createOrderPageContext } from './orderPageContext.js'
import { applyDownloadMark } from './useDownloadMarks.js'
import { PACK_CHECK_MS, useOrderList } from './useOrderList.js'

const PIC = `${settings.IMAGE_HOST}/pic/1_1.png?v=1`
const order = (tid, extra = {}) => ({
  tid,
  created: '2024-01-01 10:00:00',
  seller_memo: '',
  orders: [{ oid: `${tid}1`, customization: JSON.stringify({ pic: [{ url: PIC }], text: [] }) }],
  ...extra,
})

let channel
let replies
let scope

function answer(text) {
  const request = JSON.parse(text)
  if (request.action) return { data: { success: true } }
  const reply = replies[request.command]
  return typeof reply === 'function' ? reply(request) : reply
}

function makeList() {
  localStorage.setItem('currentAccount', JSON.stringify({ nick: 'shop:a', type: 'tb', seller_id: '9' }))
  const context = createOrderPageContext()
  context.token = 'tok'
  scope = effectScope()
  return scope.run(() => useOrderList(context))
}

const settle = async () => {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setTimeout(resolve, 0))
  await nextTick()
}

beforeEach(() => {
  localStorage.clear()
  tcpSessionManager.connections.clear()
  replies = {}
  channel = installFakeChannel(answer)
  vi.spyOn(ElMessage, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  scope?.stop()
  removeFakeChannel()
  vi.restoreAllMocks()
})

const sent = (command) => channel.requests().filter((r) => r.command === command)

describe('loadOrders', () => {
  test('a page of orders, each line\'s pictures asked for and merged as they arrive', async () => {
    replies.GET_TRADES_SOLD_NEW = { data: { success: true, data: { order_list: [order('1'), order('2')], total_num: 40 } } }
    replies.TRADE_IMG_LIST = { data: { success: true, data: { list: [{ order: [{ url: PIC, copy: 2 }] }] } } }
    const list = makeList()
    await list.loadOrders()
    await settle()
    expect(list.total.value).toBe(40)
    expect(sent('GET_TRADES_SOLD_NEW')[0]).toMatchObject({ token: 'tok', data: { page_no: 1, page_size: 15 } })
    expect(sent('TRADE_IMG_LIST').map((r) => r.data)).toEqual([{ url_list: [PIC] }, { url_list: [PIC] }])
    expect(list.orderList.value.map((o) => o.orders[0].customImages)).toEqual([
      [{ url: `${PIC}&preview=true`, copy: 2 }],
      [{ url: `${PIC}&preview=true`, copy: 2 }],
    ])
  })

  test('a server that ignores the page size: the chosen page size is drawn, the total is the server\'s', async () => {
    const many = Array.from({ length: 5000 }, (_, i) => order(String(i + 1)))
    replies.GET_TRADES_SOLD_NEW = { data: { success: true, data: { order_list: many, total_num: 5000 } } }
    replies.TRADE_IMG_LIST = { data: { success: false } }
    const list = makeList()
    list.changePageSize(30)
    await settle()
    expect(list.orderList.value.map((o) => o.tid)).toEqual(many.slice(0, 30).map((o) => o.tid))
    expect(list.total.value).toBe(5000)
    expect(sent('TRADE_IMG_LIST')).toHaveLength(30)
  })

  test('the load state: pending until a load ends, then whether the last one failed', async () => {
    replies.GET_TRADES_SOLD_NEW = exchangeFails('连接被拒绝')
    const list = makeList()
    expect(list.loadState.value).toBe('pending')
    await list.loadOrders()
    expect([list.loadState.value, list.orderList.value]).toEqual(['failed', []])
    replies.GET_TRADES_SOLD_NEW = { data: { success: true, data: { order_list: [], total_num: 0 } } }
    await list.reload()
    expect(list.loadState.value).toBe('loaded')
    replies.GET_TRADES_SOLD_NEW = { data: { success: false } }
    await list.reload()
    expect(list.loadState.value).toBe('failed')
  })

  test('a search by number answered with one order shows it with the total 1', async () => {
    replies.GET_ORDER_TID = { data: { success: true, data: { info: order('77') } } }
    const list = makeList()
    list.search.keyword = '77'
    list.filters.value.remark = 'remarked'
    await list.loadOrders()
    expect(sent('GET_ORDER_TID').map((r) => r.data)).toEqual([{ tid: '77' }])
    expect(list.orderList.value.map((o) => o.tid)).toEqual(['77'])
    expect(list.total.value).toBe(1)
  })

  test.each([
    ['R with its errorMessage', { data: { success: false, errorMessage: 'access_token无效' } }, 'access_token无效'],
    ['R without one', { data: { success: false } }, '加载订单列表失败'],
    ['a reply without R', { nothing: true }, '加载订单列表失败'],
    ['R with neither list nor order', { data: { success: true, data: {} } }, '加载订单列表失败'],
    ['a failed exchange', exchangeFails('连接被拒绝'), '加载订单列表失败'],
  ])('%s: the message, and the list stays', async (_, reply, message) => {
    replies.GET_TRADES_SOLD_NEW = { data: { success: true, data: { order_list: [order('1')], total_num: 1 } } }
    const list = makeList()
    await list.loadOrders()
    replies.GET_TRADES_SOLD_NEW = reply
    await list.loadOrders()
    expect(ElMessage.error).toHaveBeenLastCalledWith(message)
    expect(list.orderList.value.map((o) => o.tid)).toEqual(['1'])
  })
})

describe('the listed orders', () => {
  async function listed() {
    replies.GET_TRADES_SOLD_NEW = { data: { success: true, data: { order_list: [order('1'), order(2)], total_num: 2 } } }
    replies.TRADE_IMG_LIST = { data: { success: false } }
    const list = makeList()
    await list.loadOrders()
    await settle()
    return list
  }

  test('a re-read copies the four marks, the status and the lines\' refunds onto the listed order', async () => {
    const list = await listed()
    const read = order('1', { imgzip: true, imgdownload: true, seller_memo: 'm', seller_flag: 3, buyer_nick: 'changed', status: 'TRADE_CLOSED' })
    read.orders[0].refund_status = 'SUCCESS'
    read.orders[0].title = 'changed'
    replies.GET_ORDER_TID = { data: { success: true, data: { info: read } } }
    await list.refreshOrder('1')
    const [listedOrder] = list.orderList.value
    expect(listedOrder).toMatchObject({ imgzip: true, imgdownload: true, seller_memo: 'm', seller_flag: 3, status: 'TRADE_CLOSED' })
    expect([listedOrder.buyer_nick, listedOrder.orders[0].refund_status, listedOrder.orders[0].title]).toEqual([undefined, 'SUCCESS', undefined])
  })

  test('a pack followed: re-read every two seconds until it reads packed, then no more', async () => {
    const list = await listed()
    vi.useFakeTimers()
    try {
      let reads = 0
      replies.GET_ORDER_TID = () => ({ data: { success: true, data: { info: order('1', { imgzip: ++reads === 3 }) } } })
      list.followPacking('1')
      await vi.advanceTimersByTimeAsync(PACK_CHECK_MS * 5)
      expect([reads, list.orderList.value[0].imgzip]).toEqual([3, true])
    } finally {
      vi.useRealTimers()
    }
  })

  test('ticking counts against the list; ticks outlive changes inside the list and go with a new list', async () => {
    const list = await listed()
    list.checkedOrders.value = ['1']
    list.changeChecked(['1'])
    expect([list.checkAll.value, list.indeterminate.value]).toEqual([false, true])
    // The box's model is ticked before its change handler runs.
    list.checkAll.value = true
    list.changeCheckAll(true)
    expect(list.checkedOrders.value).toEqual(['1', 2])
    // A picture list arriving, an order expanded, a download mark, a tip shown.
    const [first, second] = list.orderList.value
    first.orders[0].customImages = [{ url: PIC, copy: 1 }]
    first.isExpanded = true
    applyDownloadMark(list.orderList.value, { orderId: '2', type: 'img', timestamp: 1 })
    second.orders[0].showVirtualPhoneTip = true
    await settle()
    expect([list.checkedOrders.value, list.checkAll.value, list.indeterminate.value]).toEqual([['1', 2], true, false])
    await list.reload()
    expect([list.checkedOrders.value, list.checkAll.value, list.indeterminate.value]).toEqual([[], false, false])
  })

  test('a card box ticks its order once, at the end of the ticks, whether its number comes as text or number', async () => {
    const list = await listed()
    const state = () => [list.checkedOrders.value, list.checkAll.value, list.indeterminate.value]
    list.tickOrder(2, true)
    list.tickOrder('2', true)
    expect(state()).toEqual([[2], false, true])
    list.tickOrder('1', true)
    expect(state()).toEqual([[2, '1'], true, false])
    list.tickOrder('2', false)
    list.tickOrder(2, false)
    expect(state()).toEqual([['1'], false, true])
  })

  test('a failed load keeps the ticks with the list they were made on', async () => {
    const list = await listed()
    list.changeCheckAll(true)
    replies.GET_TRADES_SOLD_NEW = exchangeFails('连接被拒绝')
    await list.reload()
    expect(list.checkedOrders.value).toEqual(['1', 2])
  })

  test('download marks: an archive by its number (text or number), a memo table by its list', async () => {
    const list = await listed()
    applyDownloadMark(list.orderList.value, { orderId: '2', type: 'img', timestamp: 1 })
    applyDownloadMark(list.orderList.value, { orderId: [1], type: 'temp', timestamp: 2 })
    expect(list.orderList.value.map((o) => [o.imgdownload, o.exportmemo])).toEqual([[undefined, true], [true, undefined]])
  })

  test('a start after the end is refused: message, no load, former range kept', async () => {
    const list = await listed()
    const loads = sent('GET_TRADES_SOLD_NEW').length
    list.search.timeRange = [new Date(2024, 1, 2), new Date(2024, 1, 1)]
    list.changeRange(list.search.timeRange)
    await settle()
    expect(ElMessage.error).toHaveBeenLastCalledWith('开始时间必须小于结束时间')
    expect(list.search.timeRange).toEqual([])
    expect([list.search.startTime, list.search.endTime]).toEqual(['', ''])
    expect(sent('GET_TRADES_SOLD_NEW')).toHaveLength(loads)
  })
})
