import { describe, expect, it, vi } from 'vitest'
import { checkTemplateType, generateImageName, hasLiveTask, isSweepCandidate, isTokenExpired, pageBatches } from './autoDownloadRules.js'

const custom = (text) => JSON.stringify({ pic: [], text })
const templateLine = { customization: custom([{ id: 'template', content: '模板A' }]) }
const packed = (changes = {}) => ({ tid: '1', c2btype: 'vyn', imgzip: true, imgdownload: false, orders: [templateLine], ...changes })

describe('generateImageName', () => {
  it.each([
    ['the example', { buyer_nick: 'a/b', tid: 123, orders: [{ sku_properties_name: '颜色:红' }] }, 'ab_123_颜色_红'],
    ['only the first ":" of a SKU text becomes "_"', { buyer_nick: 'x', tid: 1, orders: [{ sku_properties_name: '颜色:红;尺码:L' }] }, 'x_1_颜色_红;尺码L'],
    [
      'keyed texts, a label text, and neither design nor template entries',
      {
        buyer_nick: '小王', tid: 7,
        orders: [{ customization: custom([
          { id: 'name', key: '名字', content: 'Tom' }, { id: 'wish', content: '祝福语：生日快乐' }, { id: 'empty', content: '' },
          { id: 'design', content: '设计稿已确认' }, { id: 'template', content: '模板A' },
        ]) }],
      },
      '小王_7_名字_Tom_祝福语_生日快乐',
    ],
    ['every forbidden character dropped', { buyer_nick: '"引号"<a>|b\\c*d?e:f', tid: 2, orders: [] }, '引号abcdef_2'],
    ['no order', null, ''],
  ])('%s', (_, order, name) => {
    expect(generateImageName(order)).toBe(name)
  })

  it('goes on past a customisation that does not parse', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const order = { buyer_nick: 'b', tid: 3, orders: [{ sku_properties_name: 'a:1', customization: '{"pic": [' }, { sku_properties_name: 'c:2' }] }
    expect(generateImageName(order)).toBe('b_3_a_1_c_2')
    expect(error).toHaveBeenCalledWith('Failed to parse customization for image name:', expect.anything())
    error.mockRestore()
  })

  it.each([
    ['Latin text', 'n'.repeat(300), 'n'.repeat(240)],
    ['Chinese text, three bytes a character', '定'.repeat(100), '定'.repeat(80)],
    ['an emoji across the limit', `${'n'.repeat(238)}😀`, 'n'.repeat(238)],
  ])('cuts %s to a name the file system takes, with room for ".zip" and "(n)"', (_, nick, name) => {
    expect(generateImageName({ buyer_nick: nick, tid: 1, orders: [] })).toBe(name)
    expect(new TextEncoder().encode(`${name}(10).zip`).length).toBeLessThanOrEqual(255)
  })
})

describe('which orders a sweep queues', () => {
  it.each([
    ['a packed template order', packed(), true],
    ['an afterbuy order', packed({ c2btype: 'afterbuy' }), true],
    ['one already downloaded', packed({ imgdownload: true }), false],
    ['one not packed', packed({ imgzip: false }), false],
    ['one without line items', packed({ orders: undefined }), false],
    ['one with an empty line list', packed({ orders: [] }), false],
    ['another tool', packed({ c2btype: 'no' }), false],
    ['a template first line and a plain last line', packed({ orders: [templateLine, { sku_properties_name: 'a:b' }] }), false],
    ['a plain first line and a template last line', packed({ orders: [{}, templateLine] }), true],
    ['a last line whose customisation does not parse', packed({ orders: [{ customization: '{"text":' }] }), false],
  ])('%s: %s', (_, order, queued) => {
    expect(isSweepCandidate(order)).toBe(queued)
  })

  it('recognises the template entry only in a text list', () => {
    expect(checkTemplateType({ customization: JSON.stringify({ text: { id: 'template' } }) })).toBe(false)
    expect(checkTemplateType({})).toBe(false)
  })

  it.each([
    ['waiting', 'pending', true],
    ['running', 'Downloading', true],
    ['paused', 'Paused', true],
    ['done, mark still on its way', 'Completed', true],
    ['failed', { Error: '下载数据失败: cut' }, false],
    ['cancelled', 'Cancelled', false],
  ])('an archive with a task %s counts as taken: %s', (_, status, taken) => {
    const tasks = [{ url: 'http://h/zip/2.zip', status: 'Downloading' }, { url: 'http://h/zip/1.zip', status }]
    expect(hasLiveTask(tasks, 'http://h/zip/1.zip')).toBe(taken)
  })
})

describe('pageBatches', () => {
  it.each([
    [0, []],
    [50, []],
    [51, [[2]]],
    [120, [[2, 3]]],
    [200, [[2, 3, 4]]],
    [251, [[2, 3, 4], [5, 6]]],
  ])('%i orders: %j after page 1', (total, batches) => {
    expect(pageBatches(total)).toEqual(batches)
  })
})

describe('isTokenExpired', () => {
  const now = 1_000_000_000
  it.each([
    ['within its lifetime', { lastLoginTime: now - 7199_000, expires_in: 7200 }, false],
    ['past its lifetime', { lastLoginTime: now - 7201_000, expires_in: 7200 }, true],
    ['without a lifetime', { lastLoginTime: now, expires_in: 0 }, true],
    ['without a login time', { expires_in: 7200 }, true],
  ])('%s: %s', (_, account, expired) => {
    expect(isTokenExpired(account, now)).toBe(expired)
  })
})
