import { describe, expect, test, vi } from 'vitest'
import { generateImageName } from '@/services/autoDownloadRules.js'
import { lineArchiveName, memoTableFile, orderArchiveName } from './archiveNames.js'

const custom = (text) => JSON.stringify({ pic: [], text })
const EXAMPLE = {
  tid: 123,
  buyer_nick: '小王',
  orders: [{ oid: '124', sku_properties_name: '颜色:红色;尺码:L', customization: custom([
    { id: 'name', key: '名字', content: 'Tom' },
    { id: 'wish', content: '祝福语：生日快乐' },
    { id: 'template', content: '模板A' },
    { id: 'design', content: '设计稿' },
  ]) }],
}

describe('orderArchiveName', () => {
  test('the naming example: the SKU\'s first ":" becomes "_", the rest and the brackets go', () => {
    expect(`${orderArchiveName(EXAMPLE)}.zip`).toBe('小王_123_颜色_红色;尺码L_名字_Tom_祝福语_生日快乐.zip')
    expect(generateImageName(EXAMPLE)).toBe(orderArchiveName(EXAMPLE))
  })

  // The same orders named by the automatic download (cases without an empty text entry agree).
  test.each([
    ['a nick with path characters and no customisation', { tid: 123, buyer_nick: 'a/b', orders: [{ sku_properties_name: '颜色:红' }] }, 'ab_123_颜色_红'],
    ['every forbidden character', { tid: '9', buyer_nick: '<>/\\|:*?"x', orders: [] }, 'x_9'],
    ['lines in order', { tid: 1, buyer_nick: 'n', orders: [{ sku_properties_name: 'a:1' }, { customization: custom([{ key: 'k', content: 'v' }]) }] }, 'n_1_a_1_k_v'],
  ])('%s', (_, order, expected) => {
    expect(orderArchiveName(order)).toBe(expected)
    expect(generateImageName(order)).toBe(expected)
  })

  test('an entry with neither key nor content ends that line\'s texts; later lines still count', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    const order = { tid: 1, buyer_nick: 'n', orders: [
      { customization: custom([{ key: 'a', content: '1' }, { id: 'x' }, { key: 'b', content: '2' }]) },
      { customization: custom([{ key: 'c', content: '3' }]) },
    ] }
    expect(orderArchiveName(order)).toBe('n_1_a_1_c_3')
    log.mockRestore()
  })

  test('an unreadable customisation adds nothing for its line', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(orderArchiveName({ tid: 1, buyer_nick: 'n', orders: [{ sku_properties_name: 's:1', customization: '{"te' }] })).toBe('n_1_s_1')
    log.mockRestore()
  })

  // The file system takes 255 bytes a name: room stays for ".zip" and the "(n)" of a taken name.
  test.each([
    ['Chinese text', '长'.repeat(300), '长'.repeat(80)],
    ['Latin text', 'n'.repeat(300), 'n'.repeat(240)],
    ['a character of two UTF-16 units at the edge', `${'a'.repeat(238)}😀`, 'a'.repeat(238)],
  ])('cuts %s to 240 UTF-8 bytes, never through a character, as the automatic download does', (_, nick, name) => {
    const order = { tid: 1, buyer_nick: nick, orders: [] }
    expect(orderArchiveName(order)).toBe(name)
    expect(generateImageName(order)).toBe(name)
    expect(lineArchiveName({ tid: 1, buyer_nick: nick, orders: [] }, '2')).toBe(name)
    expect(new TextEncoder().encode(`${name}(10).zip`).length).toBeLessThanOrEqual(255)
  })

  test('an entry with a key and no content gives "key_" both ways, never "undefined"', () => {
    const order = { tid: 1, buyer_nick: 'n', orders: [{ customization: custom([{ key: '名字' }, { key: 'b', content: null }]) }] }
    expect(orderArchiveName(order)).toBe('n_1_名字__b_')
    expect(generateImageName(order)).toBe(orderArchiveName(order))
  })

  test('no order: empty', () => {
    expect(orderArchiveName(undefined)).toBe('')
  })
})

describe('lineArchiveName', () => {
  test('the order, the line number and that line\'s texts alone', () => {
    const order = { ...EXAMPLE, orders: [{ oid: '7', sku_properties_name: 'x:1' }, ...EXAMPLE.orders] }
    expect(lineArchiveName(order, '124')).toBe('小王_123_124_颜色_红色;尺码L_名字_Tom_祝福语_生日快乐')
    expect(lineArchiveName(order, '999')).toBe('小王_123_999')
  })
})

describe('memoTableFile', () => {
  test('the key\'s second segment names the file, its stem the order', () => {
    expect(memoTableFile('http://m', 'exports/123.xlsx')).toEqual({ url: 'http://m/exports/123.xlsx', fileName: '123.xlsx', orderId: '123' })
  })

  test('a key without a file part is refused', () => {
    expect(() => memoTableFile('http://m', '123.xlsx')).toThrow()
  })
})
