import { describe, expect, it } from 'vitest'
import { completedAutoZip, settingsForm, settingsKey, settingsProblem } from './accountPage.js'

describe('the settings form', () => {
  it.each([
    [{ refreshInterval: 9, autoDownloadEnabled: false, downloadPath: '' }, '间隔必须大于10秒'],
    [{ refreshInterval: 9, autoDownloadEnabled: true, downloadPath: '/srv' }, '间隔必须大于10秒'],
    [{ refreshInterval: null, autoDownloadEnabled: false, downloadPath: '' }, '间隔必须大于10秒'],
    [{ refreshInterval: '', autoDownloadEnabled: false, downloadPath: '' }, '间隔必须大于10秒'],
    [{ refreshInterval: 10, autoDownloadEnabled: false, downloadPath: '' }, null],
    [{ refreshInterval: 10, autoDownloadEnabled: true, downloadPath: '' }, '请选择文件下载地址'],
    [{ refreshInterval: 600, autoDownloadEnabled: true, downloadPath: '/home/seller/订单' }, null],
  ])('%j: %s', (form, problem) => {
    expect(settingsProblem(form)).toBe(problem)
  })

  it('starts from the settings, else off, 10 s and no folder, and saves under the cut key', () => {
    const account = { nick: 'shop:assistant', type: 'tb' }
    expect(settingsForm(account, { autoDownloadEnabled: true, refreshInterval: 45, defaultDownloadPath: '/d' }))
      .toEqual({ nick: 'shop:assistant', type: 'tb', autoDownloadEnabled: true, refreshInterval: 45, downloadPath: '/d' })
    const fresh = settingsForm(account, {})
    expect(fresh).toEqual({ nick: 'shop:assistant', type: 'tb', autoDownloadEnabled: false, refreshInterval: 10, downloadPath: '' })
    expect(settingsKey(fresh)).toBe('shop_tb')
  })
})

describe('the automatic-extraction map', () => {
  it('is made with every account on when nothing is stored', () => {
    expect(completedAutoZip(null, ['a_tb', 'b_dy'])).toEqual({ a_tb: true, b_dy: true })
  })

  it('keeps stored flags, those of deleted accounts included, and adds the missing ones as on', () => {
    expect(completedAutoZip('{"a_tb":false,"gone_tb":false}', ['a_tb', 'b_tb']))
      .toEqual({ a_tb: false, gone_tb: false, b_tb: true })
  })
})
