import { describe, expect, test, vi } from 'vitest'
import { hasPicturesToPack, isEmptyCustomization, isSettled, normalizeOrder, skuLines, statusText } from './orderRecords.js'

const custom = (text, pic = []) => JSON.stringify({ pic, text })
const TEMPLATE = { id: 'template', content: '模板A' }
const NAME = { id: 'name', key: '名字', content: 'Tom' }

describe('normalizeOrder', () => {
  test('adds the page fields and parses each line item', () => {
    const order = normalizeOrder({ tid: '1', orders: [{ oid: 'a', customization: custom([NAME], [{ url: 'http://x/p.png' }]) }, { oid: 'b' }] })
    expect(order).toMatchObject({ isExpanded: false, isVirtualAddress: false, userInfo: undefined })
    expect(order.orders[0]).toMatchObject({ showVirtualPhoneTip: false, customImages: [], customizationData: { text: [NAME] } })
    expect(order.orders[1].customizationData).toBeNull()
  })

  test('an order without line items gets an empty list', () => {
    expect(normalizeOrder({ tid: '1' }).orders).toEqual([])
  })

  test('an unreadable customisation is logged and leaves no data', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(normalizeOrder({ orders: [{ oid: 'a', customization: '{"pic":[{"u' }] }).orders[0].customizationData).toBeNull()
    expect(log).toHaveBeenCalled()
    log.mockRestore()
  })

  // The last line whose customisation reads with a text list decides.
  test.each([
    ['no lines', [], false],
    ['one template line', [custom([TEMPLATE])], true],
    ['template, then a plain customised line', [custom([TEMPLATE]), custom([NAME])], false],
    ['plain, then template', [custom([NAME]), custom([TEMPLATE])], true],
    ['template, then a line without customisation', [custom([TEMPLATE]), undefined], true],
    ['template, then an unreadable one', [custom([TEMPLATE]), '{oops'], true],
    ['template, then one without a text list', [custom([TEMPLATE]), JSON.stringify({ pic: [] })], true],
  ])('tempType: %s', (_, customizations, expected) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    const lines = customizations.map((customization, i) => (customization === undefined ? { oid: i } : { oid: i, customization }))
    expect(normalizeOrder({ orders: lines }).tempType).toBe(expected)
    log.mockRestore()
  })
})

describe('isSettled', () => {
  const created = '2024-03-05 10:00:00'
  const at = new Date(2024, 2, 5, 10, 0, 0).getTime()
  test.each([
    ['exactly five minutes later', at + 300000, false],
    ['a millisecond after that', at + 300001, true],
    ['a minute after creation', at + 60000, false],
  ])('%s', (_, now, expected) => {
    expect(isSettled({ created }, now)).toBe(expected)
  })

  test('an order without a time, or with an unreadable one, is never settled', () => {
    expect(isSettled({}, Date.now())).toBe(false)
    expect(isSettled({ created: 'soon' }, Date.now())).toBe(false)
  })
})

describe('display rules', () => {
  test('pictures to pack: an unpacked Quillora order with at least one customisation picture', () => {
    const withPicture = normalizeOrder({ c2btype: 'vyn', imgzip: false, orders: [{ customization: custom([]) }, { customization: custom([], [{ url: 'u' }]) }] })
    expect(hasPicturesToPack(withPicture)).toBe(true)
    expect(hasPicturesToPack({ ...withPicture, imgzip: true })).toBe(false)
    expect(hasPicturesToPack({ ...withPicture, c2btype: 'afterbuy' })).toBe(false)
    expect(hasPicturesToPack(normalizeOrder({ c2btype: 'vyn', orders: [{ customization: custom([NAME]) }] }))).toBe(false)
  })

  test('an empty customisation holds only template and design entries', () => {
    expect(isEmptyCustomization({ pic: [], text: [TEMPLATE, { id: 'design', content: 'x' }] })).toBe(true)
    expect(isEmptyCustomization({ pic: [], text: [NAME] })).toBe(false)
    expect(isEmptyCustomization(null)).toBe(false)
  })

  test('SKU lines and unknown status codes', () => {
    expect(skuLines('颜色:红:色;尺码:L')).toEqual(['颜色：红:色', '尺码：L'])
    expect(statusText('WAIT_SELLER_SEND_GOODS')).toBe('等待卖家发货')
    expect(statusText('WAIT_SELLER_DECIDE')).toBe('WAIT_SELLER_DECIDE')
  })
})
