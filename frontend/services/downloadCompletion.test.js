import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useDownloadStore } from '@/stores/download.js'
import { AccountStorage } from './accountStorage.js'
import { completionListener, extractAfterDownload, retryImageMark } from './downloadCompletion.js'
import { openedPaths } from './downloadService.js'
import { commandRejects, installFakeChannel, removeFakeChannel } from './testing/fakeChannel.js'
import { tcpSessionManager } from './tcpSessionManager.js'
import { addFakeDownloads } from './testing/fakeDownloads.js'
import { installFakeNative } from './testing/fakeNative.js'
import { downloadStatusBus } from './windowHelpers.js'

const account = { nick: 'shop:a', type: 'tb', seller_id: '1', access_token: 'acc-1', refresh_token: 'ref-1', token: 'code-1' }
const userinfo = { nick: 'shop:a', type: 'tb', seller_id: '1' }

let native
let downloads
let channel
let store
let logged
let onEvent

beforeEach(async () => {
  native = installFakeNative()
  downloads = addFakeDownloads(native)
  channel = installFakeChannel(() => ({ data: { success: true } }), { otherCommands: native.transport })
  for (const level of ['log', 'warn', 'error']) {
    vi.spyOn(console, level).mockImplementation((...args) => logged.push(args.map(String).join(' ')))
  }
  logged = []
  await AccountStorage.saveAccount(account.nick, account)
  setActivePinia(createPinia())
  store = useDownloadStore()
  onEvent = completionListener(store)
  downloadStatusBus.downloadStatusUpdated = null
  localStorage.setItem('autoZipLoacl', JSON.stringify({ shop_tb: true }))
})
afterEach(() => {
  removeFakeChannel()
  vi.restoreAllMocks()
  localStorage.clear()
})

// A download queued the way the pages and the sweep do: the native task, then the store task.
async function queued({ fileName = 'ab_123.zip', orderId = '123', orderIds = [] } = {}) {
  const id = await native.transport(JSON.stringify({ cmd: 'add_download_task', args: { url: `http://h/zip/${orderId}.zip`, fileNameDown: fileName, userinfo, saveDir: '/home/seller/d' } })).then(JSON.parse)
  store.addTask({ id, orderId, fileName, url: `http://h/zip/${orderId}.zip`, orderIds, userinfo })
  downloads.files.add(`/home/seller/d/${fileName}`)
  return id
}

const event = (id, changes) => onEvent({ ...downloads.tasks.get(id), ...changes })
const history = () => native.json('download_config.json').shop_tb?.history ?? []
const sent = (cmd) => native.calls.filter((call) => call.cmd === cmd).map((call) => call.args)
// The handling runs on without being awaited: wait until the native side has heard nothing for a while.
async function settle() {
  let seen = -1
  while (seen !== native.calls.length + channel.calls.length) {
    seen = native.calls.length + channel.calls.length
    await new Promise((resolve) => setTimeout(resolve, 40))
  }
}

describe('the Completed event', () => {
  it('enters the history as finished, marks the order with the current token, unpacks the archive and deletes it, once', async () => {
    const id = await queued()
    // The last progress report can show 100 % while the file is still being finished.
    event(id, { progress: 100, status: 'Downloading' })
    await settle()
    expect(native.file('download_config.json')).toBeUndefined()
    expect(channel.requests().filter((r) => r.command)).toEqual([])
    event(id, { progress: 100, status: 'Completed' })
    await settle()
    event(id, { progress: 100, status: 'Completed' })
    await settle()

    expect(history()).toHaveLength(1)
    expect(history()[0]).toMatchObject({ id, status: 'Completed', finishedAt: expect.any(Number), autoZip: true, extracted: true, userinfo })
    expect(history()[0].finishedAt).toBe(store.getTask(id).finishedAt)
    expect(channel.requests().filter((r) => r.command)).toEqual([{ command: 'DOWNLOAD_ORDER_PIC', token: 'acc-1', data: { tid: '123' } }])
    expect(downloadStatusBus.downloadStatusUpdated).toEqual({ orderId: '123', type: 'img', timestamp: expect.any(Number) })
    expect(sent('extract_zip_file')).toEqual([
      { zipPath: '/home/seller/d/ab_123.zip', extractTo: '/home/seller/d/ab_123', overwrite: false, createSubdir: true },
    ])
    expect(sent('delete_file_safe')).toEqual([{ path: '/home/seller/d/ab_123.zip' }])
    expect(store.getTask(id)).toMatchObject({ status: 'Completed', autoZip: true, extracted: true })
    expect(logged.join('\n')).not.toMatch(/acc-1|ref-1|code-1/)
  })

  it('handles a download that completed before its caller added it to the store, once it is added', async () => {
    const id = await native.transport(JSON.stringify({ cmd: 'add_download_task', args: { url: 'http://h/zip/77.zip', fileNameDown: 'n_77.zip', userinfo, saveDir: '/home/seller/d' } })).then(JSON.parse)
    downloads.files.add('/home/seller/d/n_77.zip')
    event(id, { progress: 100, status: 'Completed' })
    await settle()
    expect(native.file('download_config.json')).toBeUndefined()
    store.addTask({ id, orderId: '77', fileName: 'n_77.zip', url: 'http://h/zip/77.zip', orderIds: [], userinfo })
    await settle()
    expect(store.getTask(id).status).toBe('Completed')
    expect(history().map((entry) => entry.id)).toEqual([id])
    expect(channel.requests().filter((r) => r.command).map((r) => r.data)).toEqual([{ tid: '77' }])
    expect(sent('extract_zip_file')).toHaveLength(1)
  })

  it('keeps a damaged archive, and tells that its unpacking failed', async () => {
    const id = await queued({ fileName: 'bad_5.zip', orderId: '5' })
    downloads.damaged.add('/home/seller/d/bad_5.zip')
    event(id, { progress: 100, status: 'Completed' })
    await settle()
    expect(sent('extract_zip_file')).toHaveLength(1)
    expect(sent('delete_file_safe')).toEqual([])
    expect(store.getTask(id)).toMatchObject({ autoZip: true, extracted: false })
    expect(history()[0]).toMatchObject({ id, autoZip: true, extracted: false })
    expect(logged).toContain('❌ ZIP文件解压失败: ⚠️ 解压完成但有错误！解压 1 个文件，跳过 0 个文件，错误: 1 个')
    expect(logged.some((line) => line.startsWith('✅ ZIP文件解压成功'))).toBe(false)
  })

  // The history is what a later start of the application shows: an unpacking that the quit cut
  // short must not come back as done.
  it('keeps the history entry "not unpacked" until the unpacking has ended', async () => {
    let finish
    native.handle('extract_zip_file', () => new Promise((resolve) => { finish = resolve }))
    const id = await queued()
    event(id, { progress: 100, status: 'Completed' })
    await settle()
    expect(history()[0]).toMatchObject({ id, autoZip: true, extracted: false })
    expect(openedPaths(history()[0])).toEqual(['/home/seller/d/ab_123.zip'])
    finish('✅ 解压完成！解压 2 个文件，跳过 0 个文件')
    await settle()
    expect(history()[0]).toMatchObject({ id, autoZip: true, extracted: true })
  })

  // While the history holds the entry as not unpacked, "打开" at the next start reveals the
  // archive: a quit after the unpacking, before its outcome is written, must leave the archive.
  it('deletes the archive only once the history holds it as unpacked', async () => {
    // The unpacking ends after the entry went in; from then on no write reaches the disk until
    // the test lets them.
    let quit = false
    let entered
    const entry = new Promise((resolve) => { entered = resolve })
    const held = []
    const land = () => {
      quit = false
      held.splice(0).forEach((write) => write())
    }
    native.handle('extract_zip_file', async () => {
      await entry
      quit = true
      return '✅ 解压完成！解压 2 个文件，跳过 0 个文件'
    })
    native.handle('plugin:fs|write_text_file', ({ path, contents }) => {
      const write = () => {
        native.files.set(path, contents)
        if (path.endsWith('download_config.json') && JSON.parse(contents).shop_tb?.history?.length) entered()
        return null
      }
      return quit ? new Promise((resolve) => held.push(() => resolve(write()))) : write()
    })
    try {
      const id = await queued()
      event(id, { progress: 100, status: 'Completed' })
      await settle()
      expect(history()[0]).toMatchObject({ id, autoZip: true, extracted: false })
      expect(sent('delete_file_safe')).toEqual([])
      expect(openedPaths(history()[0])).toEqual(['/home/seller/d/ab_123.zip'])
      expect(downloads.files.has('/home/seller/d/ab_123.zip')).toBe(true)
      land()
      await settle()
      expect(history()[0]).toMatchObject({ id, extracted: true })
      expect(sent('delete_file_safe')).toEqual([{ path: '/home/seller/d/ab_123.zip' }])
    } finally {
      land()
      await settle()
    }
  })

  // Its earlier archive of the same name was deleted once unpacked, so a new download (after a
  // restart) takes that name again and meets the unpacked files, which are not overwritten.
  it('keeps an archive whose files were skipped because the folder already holds files of those names', async () => {
    const id = await queued()
    downloads.clashing.add('/home/seller/d/ab_123.zip')
    event(id, { progress: 100, status: 'Completed' })
    await settle()
    expect(sent('extract_zip_file')).toHaveLength(1)
    expect(sent('delete_file_safe')).toEqual([])
    expect(downloads.files.has('/home/seller/d/ab_123.zip')).toBe(true)
  })

  it.each([
    ['a ".zip" with extraction off', { switches: { shop_tb: false } }, { autoZip: false, marks: ['DOWNLOAD_ORDER_PIC'], extracted: false }],
    ['a ".zip" with no switches stored', { switches: null }, { autoZip: undefined, marks: ['DOWNLOAD_ORDER_PIC'], extracted: false }],
    ['a memo table with order numbers', { fileName: 'memo.xlsx', orderIds: ['1', '2'] }, { autoZip: true, marks: ['SELLER_SAVE_EXPORTMEMO'], extracted: false }],
    ['a memo table without order numbers', { fileName: 'memo.xlsx' }, { autoZip: true, marks: [], extracted: false }],
    ['a picture', { fileName: 'p.png' }, { autoZip: true, marks: [], extracted: false }],
  ])('%s', async (_, { switches, ...task }, expected) => {
    if (switches === null) localStorage.removeItem('autoZipLoacl')
    else if (switches) localStorage.setItem('autoZipLoacl', JSON.stringify(switches))
    const id = await queued(task)
    event(id, { progress: 100, status: 'Completed' })
    await settle()
    expect(history()).toHaveLength(1)
    expect(history()[0].autoZip).toBe(expected.autoZip)
    expect(channel.requests().filter((r) => r.command).map((r) => r.command)).toEqual(expected.marks)
    expect(sent('extract_zip_file').length > 0).toBe(expected.extracted)
  })

  // A marked order is passed by at the next sweep: a quit before its entry is written must not
  // leave it marked, out of the list and, for an archive, never unpacked.
  it.each([
    ['an archive', {}, 'DOWNLOAD_ORDER_PIC'],
    ['a memo table', { fileName: 'memo.xlsx', orderIds: ['1', '2'] }, 'SELLER_SAVE_EXPORTMEMO'],
  ])('marks %s only once its history write has ended, and also when that write failed', async (_, task, command) => {
    native.putFile('download_config.json', JSON.stringify({ shop_tb: { history: [] } }))
    let holding = true
    const held = []
    native.handle('plugin:fs|write_text_file', ({ path, contents }) => {
      const write = () => native.files.set(path, contents) && null
      return holding ? new Promise((resolve, reject) => held.push({ land: () => resolve(write()), reject })) : write()
    })
    const marks = () => channel.requests().filter((r) => r.command).map((r) => r.command)
    try {
      const id = await queued(task)
      event(id, { progress: 100, status: 'Completed' })
      await settle()
      expect(held).toHaveLength(1)
      expect(marks()).toEqual([])
      held.shift().reject('failed to write file: No space left on device')
      await settle()
      expect(marks()).toEqual([command])
    } finally {
      holding = false
      held.splice(0).forEach(({ land }) => land())
      await settle()
    }
  })

  it('never handles a download that failed', async () => {
    const id = await queued()
    event(id, { progress: 40, status: { Error: '下载数据失败: cut' } })
    event(id, { progress: 100, status: { Error: '文件大小不匹配: 期望 10 字节, 实际 12 字节' } })
    await settle()
    expect(native.file('download_config.json')).toBeUndefined()
    expect(channel.requests().filter((r) => r.command)).toEqual([])
    expect(sent('extract_zip_file')).toEqual([])
  })

  it('sets no mark the server refused, logs its reason, and sends it again when a sweep asks', async () => {
    channel.answer(() => ({ data: { success: false, errorMessage: '订单不存在' } }))
    const id = await queued({ fileName: 'r_31.zip', orderId: '31' })
    event(id, { progress: 100, status: 'Completed' })
    await settle()
    expect(downloadStatusBus.downloadStatusUpdated).toBeNull()
    expect(logged).toContain('Failed to mark image as downloaded: 订单不存在')
    expect(history()[0].id).toBe(id)

    channel.answer(() => ({ data: { success: true } }))
    expect(retryImageMark('31', userinfo)).toBe(true)
    // A second ask while that mark is on its way, or after it was taken, sends nothing.
    expect(retryImageMark('31', userinfo)).toBe(false)
    await settle()
    expect(retryImageMark('31', userinfo)).toBe(false)
    expect(channel.requests().filter((r) => r.command).map((r) => r.data)).toEqual([{ tid: '31' }, { tid: '31' }])
    expect(downloadStatusBus.downloadStatusUpdated).toMatchObject({ orderId: '31', type: 'img' })
    expect(sent('add_download_task')).toHaveLength(1)
  })

  it('sets no mark when no connection can be opened, and still unpacks', async () => {
    tcpSessionManager.cleanupConnection('DownTcp')
    channel.answer(() => commandRejects('连接失败: Connection refused'))
    const id = await queued()
    event(id, { progress: 100, status: 'Completed' })
    await settle()
    expect(downloadStatusBus.downloadStatusUpdated).toBeNull()
    expect(logged.some((line) => line.startsWith('Failed to mark image as downloaded:'))).toBe(true)
    expect(sent('extract_zip_file')).toHaveLength(1)
  })
})

describe('extractAfterDownload', () => {
  it.each([
    ['a renamed download', '/d/name(1).zip', '/d/name(1)'],
    ['a folder name holding ".zip"', '/home/s/x.zip.d/name.zip', '/home/s/x.zip.d/name'],
  ])('unpacks %s next to it', async (_, path, target) => {
    downloads.files.add(path)
    const outcome = await extractAfterDownload({ fileName: 'name.zip', file_path: path })
    expect(outcome).toMatchObject({ success: true, message: '解压成功', originalZip: path, extractedTo: target })
  })

  it('skips what is not a ZIP, and keeps the archive when extraction fails', async () => {
    await expect(extractAfterDownload({ fileName: 'p.png', file_path: '/d/p.png' })).resolves.toEqual({
      success: false, skipped: true, reason: '不是ZIP文件', file: '/d/p.png',
    })
    await expect(extractAfterDownload({ fileName: 'a.zip', file_path: '/d/a.zip' })).resolves.toEqual({
      success: false, error: '解压失败', originalZip: '/d/a.zip',
    })
    expect(sent('delete_file_safe')).toEqual([])
    expect(logged).toContain('❌ 解压失败: 无法打开ZIP文件: /d/a.zip')
  })
})
