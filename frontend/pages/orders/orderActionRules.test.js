import { describe, expect, test, vi } from 'vitest'
import { addressCopyText, buildRemarkData, formatReceiver, isVirtualNumber } from './orderActionRules.js'

const MASKED = { receiver_name: '王**', receiver_mobile: '*******1234', receiver_city: '杭州市', receiver_district: '西湖区', receiver_address: '文三路***号' }
const REVEALED = { name: '王小明', mobile: '19512345678-1234', city: '杭州市', district: '西湖区', address_detail: '文三路8号' }

describe('formatReceiver', () => {
  test.each([
    ['masked: name, mobile and address two spaces apart', MASKED, false, '王**  *******1234  杭州市西湖区文三路***号'],
    ['no name: nothing', { ...MASKED, receiver_name: '' }, false, ''],
    ['no mobile', { ...MASKED, receiver_mobile: '' }, false, '王**  杭州市西湖区文三路***号'],
    ['no city: no address', { ...MASKED, receiver_city: '' }, false, '王**  *******1234'],
    ['missing district and address count as empty', { receiver_name: 'a', receiver_city: 'c' }, false, 'a  c'],
    ['revealed', REVEALED, true, '王小明  19512345678-1234  杭州市西湖区文三路8号'],
    ['revealed without a name', { ...REVEALED, name: '' }, true, ' 19512345678-1234  杭州市西湖区文三路8号'],
  ])('%s', (_, source, revealed, expected) => {
    expect(formatReceiver(source, revealed)).toBe(expected)
  })
})

describe('addressCopyText', () => {
  test.each([
    ['masked', MASKED, '王** *******1234 杭州市西湖区文三路***号'],
    ['masked without a mobile: no placeholder', { ...MASKED, receiver_mobile: undefined }, '王**  杭州市西湖区文三路***号'],
    ['revealed', { ...MASKED, isVirtualAddress: true, userInfo: REVEALED }, '王小明 19512345678-1234 杭州市西湖区文三路8号'],
    ['hidden again: the masked one', { ...MASKED, isVirtualAddress: false, userInfo: REVEALED }, '王** *******1234 杭州市西湖区文三路***号'],
    ['nothing at all', {}, ''],
  ])('%s', (_, order, expected) => {
    expect(addressCopyText(order)).toBe(expected)
  })

  test('the virtual-number tip needs a revealed mobile with "-"', () => {
    expect(isVirtualNumber({ isVirtualAddress: true, userInfo: REVEALED })).toBe(true)
    expect(isVirtualNumber({ isVirtualAddress: true, userInfo: { ...REVEALED, mobile: '13812345678' } })).toBe(false)
    expect(isVirtualNumber({ isVirtualAddress: false, userInfo: REVEALED })).toBe(false)
  })
})

describe('buildRemarkData', () => {
  const account = { token: 'tok', shopNick: 'shop' }
  const customization = JSON.stringify({ text: [
    { id: 'name', key: '名字', content: 'Tom' },
    { id: 'wish', content: '祝福语：生日快乐' },
    { id: 'plain', content: '永远爱你' },
    { id: 'template', content: '模板A' },
  ] })

  test.each([
    ['no defaults: "," and flag 0', { tid: '1' }, undefined, { seller_remarks: ',', flag: 0, memo: '' }],
    ['default flag 0', { tid: '1' }, { seller_remarks: '|', seller_flag: 0 }, { seller_remarks: '|', flag: 0 }],
    ['default flag 3', { tid: '1' }, { seller_remarks: '|', seller_flag: 3 }, { seller_remarks: '|', flag: 3 }],
    ['default flag -1: no colour and ","', { tid: '1' }, { seller_remarks: '；', seller_flag: -1 }, { seller_remarks: ',', flag: -1 }],
    ['the order\'s own flag wins', { tid: '1', seller_flag: 4 }, { seller_flag: -1 }, { flag: 4 }],
    ['the memo set wins over the customisation', { tid: '1', seller_memo: '加急', customization }, {}, { memo: '加急' }],
    ['memo from the customisation with the separator', { tid: '1', customization }, { seller_remarks: '|' }, { memo: 'Tom|生日快乐|永远爱你' }],
    ['an unreadable customisation gives an empty memo', { tid: '1', customization: '{' }, {}, { memo: '' }],
  ])('%s', (_, order, defaults, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const data = buildRemarkData(order, defaults, account)
    expect(data).toMatchObject({ tid: '1', token: 'tok', user_nick: 'shop', ...expected })
    expect(Object.keys(data)).toEqual(['tid', 'token', 'user_nick', 'seller_remarks', 'flag', 'memo'])
  })
})
