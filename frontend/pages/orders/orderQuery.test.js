import { describe, expect, test } from 'vitest'
import { acceptedRange, buildOrderQuery, emptyFilters, emptySearch, listRequest, toggleFilter } from './orderQuery.js'

const query = (search = {}, filters = {}, paging = {}) =>
  buildOrderQuery({ pageNo: 1, pageSize: 15, ...paging, search: { ...emptySearch(), ...search }, filters: { ...emptyFilters(), ...filters } })

describe('buildOrderQuery', () => {
  test('no filters: every member present, in order, as empty text', () => {
    const q = query()
    expect(Object.keys(q)).toEqual([
      'page_no', 'page_size', 'status', 'start_created', 'end_created',
      'download_img', 'seller_flag', 'custom_tools', 'vyn_text', 'exportmemo',
    ])
    expect(JSON.stringify(q)).toBe(
      '{"page_no":1,"page_size":15,"status":"","start_created":"","end_created":"","download_img":"","seller_flag":"","custom_tools":"","vyn_text":"","exportmemo":""}',
    )
  })

  test.each([
    ['downloaded pictures', { imgDownload: 'downloaded' }, { download_img: true }],
    ['pictures not downloaded', { imgDownload: 'not_downloaded' }, { download_img: false }],
    ['remarked', { remark: 'remarked' }, { seller_flag: true }],
    ['not remarked', { remark: 'not_remarked' }, { seller_flag: false }],
    ['a tool is a one-element list', { customTool: 'afterbuy' }, { custom_tools: ['afterbuy'] }],
    ['text type', { customType: 'text' }, { vyn_text: true }],
    ['other type', { customType: 'other' }, { vyn_text: false }],
    ['table downloaded', { tableDownload: 'downloaded' }, { exportmemo: true }],
    ['table not downloaded', { tableDownload: 'not_downloaded' }, { exportmemo: false }],
    [
      'several groups at once',
      { imgDownload: 'not_downloaded', customTool: 'vyn', customType: 'text' },
      { download_img: false, custom_tools: ['vyn'], vyn_text: true, seller_flag: '', exportmemo: '' },
    ],
  ])('%s', (_, filters, expected) => {
    expect(query({}, filters)).toMatchObject(expected)
  })

  test('a date range is sent as its local days, the time of day dropped', () => {
    const q = query({ startTime: new Date(2024, 2, 5, 23, 59), endTime: new Date(2024, 11, 31, 0, 1) })
    expect(q).toMatchObject({ start_created: '2024-03-05', end_created: '2024-12-31' })
  })

  test('half a range counts as none', () => {
    expect(query({ startTime: new Date(2024, 2, 5) })).toMatchObject({ start_created: '', end_created: '' })
  })

  test.each([
    ['tid', '3981000000000015000', { tid: '3981000000000015000' }],
    ['num_iid', '680012345601', { num_iid: 680012345601 }],
    ['num_iid', 'abc', { num_iid: null }],
  ])('keyword by %s %s', (searchType, keyword, expected) => {
    const q = query({ searchType, keyword, status: 'WAIT_BUYER_PAY' }, { remark: 'remarked' })
    expect(q).toMatchObject({ status: 'WAIT_BUYER_PAY', seller_flag: true, ...expected })
    expect(JSON.stringify(q)).toContain(JSON.stringify(expected).slice(1, -1))
  })

  test('an empty keyword sends neither tid nor num_iid', () => {
    const q = query({ searchType: 'num_iid', keyword: '' })
    expect('tid' in q || 'num_iid' in q).toBe(false)
  })
})

describe('listRequest', () => {
  test('a search by order number sends GET_ORDER_TID with the tid alone, whatever the filters', () => {
    const q = query({ keyword: '123', status: 'TRADE_CLOSED', startTime: new Date(2024, 0, 1), endTime: new Date(2024, 0, 2) }, { customTool: 'vyn' }, { pageNo: 3 })
    expect(listRequest(q)).toEqual({ command: 'GET_ORDER_TID', data: { tid: '123' } })
  })

  test('otherwise the whole query goes with GET_TRADES_SOLD_NEW', () => {
    const q = query({ searchType: 'num_iid', keyword: '7' }, {}, { pageNo: 2, pageSize: 50 })
    expect(listRequest(q)).toEqual({ command: 'GET_TRADES_SOLD_NEW', data: q })
  })
})

describe('toggleFilter', () => {
  test.each([
    ['a second click unsets the group', { remark: 'remarked' }, 'remark', 'remarked', { remark: '' }],
    ['another value replaces it', { remark: 'remarked' }, 'remark', 'not_remarked', { remark: 'not_remarked' }],
    ['a type clears a tool other than Quillora', { customTool: 'afterbuy' }, 'customType', 'text', { customTool: '', customType: 'text' }],
    ['a type keeps the Quillora tool', { customTool: 'vyn' }, 'customType', 'other', { customTool: 'vyn', customType: 'other' }],
    ['"no" tool clears the type', { customTool: 'vyn', customType: 'text' }, 'customTool', 'no', { customTool: 'no', customType: '' }],
    ['"other" tool clears the type', { customType: 'text' }, 'customTool', 'other', { customTool: 'other', customType: '' }],
    ['afterbuy keeps the type', { customType: 'text' }, 'customTool', 'afterbuy', { customTool: 'afterbuy', customType: 'text' }],
    ['unsetting "no" still clears the type', { customTool: 'no', customType: 'text' }, 'customTool', 'no', { customTool: '', customType: '' }],
  ])('%s', (_, start, group, value, expected) => {
    const filters = { ...emptyFilters(), ...start }
    expect(toggleFilter(filters, group, value)).toEqual({ ...filters, ...expected })
    expect(filters).toEqual({ ...emptyFilters(), ...start })
  })
})

describe('acceptedRange', () => {
  const a = new Date(2024, 0, 1)
  const b = new Date(2024, 0, 2)
  test.each([
    ['an ordered range', [a, b], { startTime: a, endTime: b }],
    ['an emptied picker', null, { startTime: '', endTime: '' }],
    ['a start after the end is refused', [b, a], null],
  ])('%s', (_, range, expected) => {
    expect(acceptedRange(range)).toEqual(expected)
  })
})
