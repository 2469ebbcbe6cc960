import { describe, expect, it, vi } from 'vitest'
import { ORDER_COMMANDS, buildRequest, connectMessage, failureMessage, pingMessage, resultOf } from './orderProtocol.js'

const exchange = (r) => ({ success: true, data: r, error: null })
const noReply = { success: false, error: '读取响应超时', rawData: null, connectionId: null, bytesReceived: 0 }
const noR = { success: true, error: null }

describe('buildRequest', () => {
  it.each([
    ['GET_ORDER_TID', { tid: '1' }, 'tok', '{"command":"GET_ORDER_TID","token":"tok","data":{"tid":"1"}}'],
    ['GET_ORDER_TID', { tid: '1' }, '', '{"command":"GET_ORDER_TID","token":"","data":{"tid":"1"}}'],
    ['DOWNLOAD_ORDER_PIC', { tid: 2 }, undefined, '{"command":"DOWNLOAD_ORDER_PIC","data":{"tid":2}}'],
    ['SELLER_SAVE_EXPORTMEMO', { tid_list: ['1'] }, null, '{"command":"SELLER_SAVE_EXPORTMEMO","data":{"tid_list":["1"]}}'],
    ['EXCHANGE_TOKEN', { user_nick: 'n:1', code: 'c' }, 'tok', '{"command":"EXCHANGE_TOKEN","data":{"user_nick":"n:1","code":"c"}}'],
    ['REFRESH_TOKEN', { refresh_token: 'r', app_key: 'k' }, 'tok', '{"command":"REFRESH_TOKEN","data":{"refresh_token":"r","app_key":"k"}}'],
    ['TRADE_MEMO_UPDATE', { memo: "buyer's note" }, 't', '{"command":"TRADE_MEMO_UPDATE","token":"t","data":{"memo":"buyer\'s note"}}'],
  ])('%s with data %j and token %j', (name, data, token, text) => {
    expect(buildRequest(name, data, token)).toBe(text)
  })

  it('knows the thirteen commands and no others', () => {
    expect(Object.keys(ORDER_COMMANDS)).toHaveLength(13)
    expect(() => buildRequest('GET_TRADES', {}, 't')).toThrow('unknown order server command: GET_TRADES')
  })

  it('stamps the connection texts with the time', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1700000000123)
    expect(JSON.stringify(connectMessage())).toBe('{"action":"connect","timestamp":1700000000123}')
    expect(JSON.stringify(pingMessage())).toBe('{"action":"ping","timestamp":1700000000123}')
    vi.restoreAllMocks()
  })
})

describe('resultOf', () => {
  it.each([
    ['a failed exchange', noReply, null],
    ['a reply without R', noR, null],
    ['a reply whose data is no object', exchange('text'), null],
    ['a reply with R', exchange({ success: false, errorMessage: 'x' }), { success: false, errorMessage: 'x' }],
  ])('%s', (_, result, r) => {
    expect(resultOf(result)).toEqual(r)
  })
})

describe('failureMessage', () => {
  const error = (message) => ({ type: 'error', message })
  it.each([
    ['TRADE_MEMO_UPDATE', exchange({ success: true }), null],
    ['TRADE_MEMO_UPDATE', exchange({ success: false }), error('备注失败')],
    ['TRADE_MEMO_UPDATE', exchange({ success: false, errorMessage: '备注太长' }), error('备注太长')],
    ['TRADE_MEMO_UPDATE', exchange({ success: false, errorMessage: '' }), error('备注失败')],
    ['TRADE_MEMO_UPDATE', noReply, error('备注失败')],
    ['RP_REFUNDS_AGREE', exchange({ success: false, errorMessage: '已退款' }), error('已退款')],
    ['SELLER_EXPORT_VYN_MEMO', noR, error('表格导出失败')],
    ['GET_TRADES_SOLD_NEW', exchange({ success: false, errorMessage: '授权过期' }), error('授权过期')],
    ['GET_TRADES_SOLD_NEW', noReply, error('加载订单列表失败')],
    ['GET_ORDER_TID', exchange({ success: false }), error('加载订单列表失败')],
    ['VYN_ORDER_OAID', exchange({ success: false, errorMessage: '无权限' }), error('获取虚拟地址失败')],
    ['VYN_ORDER_ZIP', exchange({ success: false, errorMessage: '打包中' }), error('打包中')],
    ['VYN_ORDER_ZIP', exchange({ success: false }), error('图片打包失败')],
    ['VYN_ORDER_ZIP', noReply, { type: 'warning', message: '订单打包中，请稍后刷新页面重新查看' }],
    ['EXCHANGE_TOKEN', exchange({ success: false, errorMessage: 'code 已失效' }), error('code 已失效')],
    ['EXCHANGE_TOKEN', exchange({ success: false }), null],
    ['EXCHANGE_TOKEN', noReply, null],
    ['REFRESH_TOKEN', exchange({ success: false, errorMessage: 'x' }), null],
    ['TRADE_IMG_LIST', noReply, null],
    ['VYN_GET_SELLER_FLAG', exchange({ success: false }), null],
    ['DOWNLOAD_ORDER_PIC', noReply, null],
  ])('%s after %j shows %j', (name, result, shown) => {
    expect(failureMessage(name, result)).toEqual(shown)
  })
})
