import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { DownloadConfigStorage as Storage } from './downloadConfigStorage.js'
import { DOWNLOAD_DIR, installFakeNative, removeFakeNative } from './testing/fakeNative.js'

const SHAPE_1 = { defaultDownloadPath: '', lastDownloadPath: '', maxConcurrentDownloads: 3, history: [] }
const SHAPE_2 = { autoDownloadEnabled: false, refreshInterval: 30, ...SHAPE_1 }
const account = { nick: 'shop:a', type: 'tb', seller_id: '1', access_token: 'acc', refresh_token: 'ref', token: 'code' }
const task = (id) => ({ id, final_file_name_actual: `${id}.zip`, status: 'Completed', userinfo: account })

let native
let logged

const config = () => native.json('download_config.json')
const putConfig = (value) => native.putFile('download_config.json', JSON.stringify(value, null, 2))

beforeEach(() => {
  native = installFakeNative()
  logged = []
  for (const level of ['log', 'error']) {
    vi.spyOn(console, level).mockImplementation((...args) => logged.push(args.map(String).join(' ')))
  }
})
afterEach(() => {
  removeFakeNative()
  vi.restoreAllMocks()
})

describe('readDownloadConfig', () => {
  it('creates the file with only the "default" record on first read', async () => {
    await expect(Storage.readDownloadConfig('shop_tb')).resolves.toEqual({ default: SHAPE_1 })
    expect(native.file('download_config.json')).toBe(JSON.stringify({ default: SHAPE_1 }, null, 2))
  })

  it('reads a blank file as the "default"-only object and writes nothing', async () => {
    native.putFile('download_config.json', ' \n ')
    await expect(Storage.readDownloadConfig('shop_tb')).resolves.toEqual({ default: SHAPE_1 })
    expect(native.writes).toEqual([])
  })

  it('adds the six-field record for a new key and rewrites the file at once', async () => {
    putConfig({ default: SHAPE_1 })
    await expect(Storage.readDownloadConfig('shop_tb')).resolves.toEqual({ default: SHAPE_1, shop_tb: SHAPE_2 })
    expect(config()).toEqual({ default: SHAPE_1, shop_tb: SHAPE_2 })
  })

  it('never writes over a file that is not JSON', async () => {
    native.putFile('download_config.json', '{"default": ')
    await expect(Storage.readDownloadConfig('shop_tb')).resolves.toEqual({ default: SHAPE_1 })
    expect(native.file('download_config.json')).toBe('{"default": ')
    expect(logged).toContain('读取配置失败: SyntaxError: not valid JSON')
  })
})

describe('a record that cannot be added', () => {
  it('is never overwritten when adding the record for a new key fails', async () => {
    putConfig({ default: SHAPE_1 })
    native.fail('plugin:fs|write_text_file', 'failed to write file: No space left on device', 1)
    await expect(Storage.addDownloadHistory(task('t1'), 'shop_tb')).resolves.toBe(false)
    expect(config()).toEqual({ default: SHAPE_1 })
  })
})

describe('history', () => {
  it('keeps the newest 50 entries first, without the account tokens', async () => {
    for (let i = 1; i <= 51; i += 1) await Storage.addDownloadHistory(task(`t${i}`), 'shop_tb')
    const { success, data, message } = await Storage.getDownloadHistory('shop_tb')
    expect([success, message]).toEqual([true, '获取历史记录成功'])
    expect(data).toHaveLength(50)
    expect(data[0].id).toBe('t51')
    expect(data[49].id).toBe('t2')
    expect(data[0].userinfo).toEqual({ nick: 'shop:a', type: 'tb', seller_id: '1' })
    expect(native.file('download_config.json')).not.toMatch(/acc|ref|code/)
  })

  it('drops tokens that an older file still holds at the next save', async () => {
    putConfig({ default: SHAPE_1, old_tb: { ...SHAPE_2, history: [task('old')] } })
    await Storage.setDefaultDownloadPath('/d', 'shop_tb')
    expect(config().old_tb.history[0].userinfo).toEqual({ nick: 'shop:a', type: 'tb', seller_id: '1' })
  })

  it('a first change after the file was created starts the record from the "default" shape', async () => {
    await Storage.addDownloadHistory(task('t1'), 'shop_tb')
    await Storage.updateAutoDownloadConfig({ autoDownloadEnabled: true, refreshInterval: 60, defaultDownloadPath: '/auto' }, 'x_dy')
    const written = config()
    expect(Object.keys(written.shop_tb)).toEqual(Object.keys(SHAPE_1))
    expect(written.x_dy).toEqual({ ...SHAPE_1, autoDownloadEnabled: true, refreshInterval: 60, defaultDownloadPath: '/auto' })
  })

  it('removes by id or all, for that account only, and answers true for an unknown id', async () => {
    putConfig({ default: SHAPE_1, a_tb: { ...SHAPE_2, history: [task('1'), task('2')] }, b_tb: { ...SHAPE_2, history: [task('3')] } })
    await expect(Storage.removeDownloadHistory('1', 'a_tb')).resolves.toBe(true)
    expect(config().a_tb.history.map((e) => e.id)).toEqual(['2'])
    native.writes.length = 0
    await expect(Storage.removeDownloadHistory('nope', 'a_tb')).resolves.toBe(true)
    expect(native.writes).toHaveLength(1)
    await Storage.removeDownloadHistory('all', 'a_tb')
    expect(config().a_tb.history).toEqual([])
    expect(config().b_tb.history).toHaveLength(1)
  })

  it('updates the entry with that id, and brings back no entry removed meanwhile', async () => {
    putConfig({ default: SHAPE_1, a_tb: { ...SHAPE_2, history: [task('1'), task('2')] } })
    await expect(Storage.updateDownloadHistory('2', { extracted: false }, 'a_tb')).resolves.toBe(true)
    expect(config().a_tb.history.map((e) => [e.id, e.extracted])).toEqual([['1', undefined], ['2', false]])
    native.writes.length = 0
    await expect(Storage.updateDownloadHistory('gone', { extracted: true }, 'a_tb')).resolves.toBe(true)
    expect(native.writes).toHaveLength(0)
    expect(config().a_tb.history.map((e) => e.id)).toEqual(['1', '2'])
  })

  it('loses no change when completions and a settings save overlap', async () => {
    putConfig({ default: SHAPE_1, shop_tb: SHAPE_2 })
    const ids = Array.from({ length: 12 }, (_, i) => `t${i}`)
    await Promise.all([
      ...ids.map((id) => Storage.addDownloadHistory(task(id), 'shop_tb')),
      Storage.updateAutoDownloadConfig({ autoDownloadEnabled: true }, 'shop_tb'),
      Storage.saveLastDownloadPath('/last', 'shop_tb'),
    ])
    const record = config().shop_tb
    expect(record.history.map((e) => e.id)).toEqual([...ids].reverse())
    expect([record.autoDownloadEnabled, record.lastDownloadPath]).toEqual([true, '/last'])
  })

  it('changes queued one after another share a write, and none passes a whole save queued before it', async () => {
    putConfig({ default: SHAPE_1, shop_tb: SHAPE_2 })
    const saved = { default: SHAPE_1, shop_tb: { ...SHAPE_2, history: [task('kept')] } }
    const answers = Promise.all([
      Storage.addDownloadHistory(task('t1'), 'shop_tb'),
      Storage.updateDownloadHistory('t1', { extracted: true }, 'shop_tb'),
      Storage.addDownloadHistory(task('n1'), 'new_dy'),
      Storage.saveDownloadConfig(saved),
      Storage.addDownloadHistory(task('t2'), 'shop_tb'),
    ])
    await expect(answers).resolves.toEqual([true, true, true, true, true])
    expect(native.writes).toHaveLength(3)
    const written = config()
    expect(written.shop_tb.history.map((e) => [e.id, e.extracted])).toEqual([['t2', undefined], ['kept', undefined]])
    expect(written.new_dy).toBeUndefined()
  })

  it('a write that fails refuses every change that shared it, and the next one is made afresh', async () => {
    putConfig({ default: SHAPE_1, shop_tb: SHAPE_2 })
    native.fail('plugin:fs|write_text_file', 'failed to write file: No space left on device', 1)
    const shared = await Promise.all([
      Storage.addDownloadHistory(task('t1'), 'shop_tb'),
      Storage.updateDownloadHistory('t1', { extracted: true }, 'shop_tb'),
      Storage.setDefaultDownloadPath('/auto', 'new_dy').catch(() => 'refused'),
    ])
    expect(shared).toEqual([false, false, 'refused'])
    expect(config()).toEqual({ default: SHAPE_1, shop_tb: SHAPE_2 })
    await Promise.all([Storage.addDownloadHistory(task('t2'), 'shop_tb'), Storage.setDefaultDownloadPath('/auto', 'new_dy')])
    expect(config().shop_tb.history.map((e) => e.id)).toEqual(['t2'])
    expect(config().new_dy).toEqual({ ...SHAPE_2, defaultDownloadPath: '/auto' })
  })
})

describe('settings and folders', () => {
  it.each([
    ['a shape-1 record', SHAPE_1, { autoDownloadEnabled: false, refreshInterval: 10, defaultDownloadPath: '' }],
    ['a stored 30', SHAPE_2, { autoDownloadEnabled: false, refreshInterval: 30, defaultDownloadPath: '' }],
    ['an interval of 0', { ...SHAPE_2, refreshInterval: 0, autoDownloadEnabled: true }, { autoDownloadEnabled: true, refreshInterval: 10, defaultDownloadPath: '' }],
  ])('getAutoDownloadConfig reads %s', async (_, record, expected) => {
    putConfig({ default: SHAPE_1, shop_tb: record })
    await expect(Storage.getAutoDownloadConfig('shop_tb')).resolves.toEqual(expected)
  })

  it('answers the failure results when neither the key nor "default" has a record', async () => {
    putConfig({ shop_tb: null })
    await expect(Storage.getAutoDownloadConfig('shop_tb')).resolves.toEqual({ autoDownloadEnabled: false, refreshInterval: 30, defaultDownloadPath: '' })
    await expect(Storage.getDefaultDownloadPath('shop_tb')).resolves.toBe(DOWNLOAD_DIR)
    await expect(Storage.getLastDownloadPath('shop_tb')).resolves.toBe(DOWNLOAD_DIR)
    await expect(Storage.getDownloadHistory('shop_tb')).resolves.toEqual({
      success: false,
      data: [],
      message: '获取历史记录失败: no download settings for shop_tb',
    })
  })

  it.each([
    ['   ', '', DOWNLOAD_DIR],
    ['', '', DOWNLOAD_DIR],
    ['/orders', '/orders', '/orders'],
  ])('a folder of %j reads as %j by default and %j as last folder', async (folder, byDefault, last) => {
    putConfig({ default: SHAPE_1, shop_tb: { ...SHAPE_2, defaultDownloadPath: folder, lastDownloadPath: folder } })
    await expect(Storage.getDefaultDownloadPath('shop_tb')).resolves.toBe(byDefault)
    await expect(Storage.getLastDownloadPath('shop_tb')).resolves.toBe(last)
  })

  it('sets either folder, adding the six-field record for a new key', async () => {
    putConfig({ default: SHAPE_1 })
    await Storage.saveLastDownloadPath('/last')
    await Storage.setDefaultDownloadPath('/auto', 'shop_tb')
    expect(config()).toEqual({ default: { ...SHAPE_1, lastDownloadPath: '/last' }, shop_tb: { ...SHAPE_2, defaultDownloadPath: '/auto' } })
  })

  it('passes a failed write on, logged', async () => {
    putConfig({ default: SHAPE_1, shop_tb: SHAPE_2 })
    native.fail('plugin:fs|write_text_file', 'disk full')
    await expect(Storage.saveDownloadConfig({ default: SHAPE_1 })).rejects.toBe('disk full')
    await expect(Storage.setDefaultDownloadPath('/d', 'shop_tb')).rejects.toBe('disk full')
    await expect(Storage.updateAutoDownloadConfig({}, 'shop_tb')).resolves.toEqual({ success: false, message: '更新配置失败: disk full' })
    expect(logged).toEqual(expect.arrayContaining(['保存配置失败: disk full', '设置默认下载路径失败: disk full']))
  })
})

describe('chooseDownloadDirectory', () => {
  it.each([
    ['a chosen folder', () => '/picked', '/picked'],
    ['a cancelled picker', () => null, null],
    ['a failing picker', () => native.fail('plugin:dialog|open', 'no display'), DOWNLOAD_DIR],
  ])('answers %s', async (_, arrange, expected) => {
    native.dialogAnswer = arrange() ?? null
    await expect(Storage.chooseDownloadDirectory()).resolves.toBe(expected)
    expect(native.calls.find((c) => c.cmd === 'plugin:dialog|open').args).toEqual({
      options: { multiple: false, directory: true, title: '请选择文件下载目录', defaultPath: DOWNLOAD_DIR },
    })
  })
})

it('getAllDownloadConfigs answers the whole file', async () => {
  putConfig({ default: SHAPE_1, shop_tb: SHAPE_2 })
  await expect(Storage.getAllDownloadConfigs()).resolves.toEqual({
    success: true,
    data: { default: SHAPE_1, shop_tb: SHAPE_2 },
    message: '获取所有配置成功',
  })
})
