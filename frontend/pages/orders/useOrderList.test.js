// The list's loading against a scripted order server behind the real session and bridge client.
import { ElMessage } from 'element-plus'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { effectScope, nextTick } from 'vue'
import { exchangeFails, installFakeChannel, removeFakeChannel } from '@/services/testing/fakeChannel.js'
import { tcpSessionManager } from '@/services/tcpSessionManager.js'
import { settings } from '@/settings.js'
import { createOrderPageContext } from './orderPageContext.js'
import { applyDownloadMark } from './useDownloadMarks.js'
import { useOrderList } from './useOrderList.js'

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

  test('a re-read copies the four marks alone onto the listed order', async () => {
    const list = await listed()
    replies.GET_ORDER_TID = { data: { success: true, data: { info: { ...order('1'), imgzip: true, imgdownload: true, seller_memo: 'm', seller_flag: 3, buyer_nick: 'changed' } } } }
    await list.refreshOrder('1')
    expect(list.orderList.value[0]).toMatchObject({ imgzip: true, imgdownload: true, seller_memo: 'm', seller_flag: 3 })
    expect(list.orderList.value[0].buyer_nick).toBeUndefined()
  })

  test('ticking counts against the list; expanding an order clears the selection', async () => {
    const list = await listed()
    list.checkedOrders.value = ['1']
    list.changeChecked(['1'])
    expect([list.checkAll.value, list.indeterminate.value]).toEqual([false, true])
    list.changeCheckAll(true)
    expect(list.checkedOrders.value).toEqual(['1', 2])
    list.orderList.value[1].isExpanded = true
    await nextTick()
    expect([list.checkedOrders.value, list.checkAll.value, list.indeterminate.value]).toEqual([[], false, false])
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
