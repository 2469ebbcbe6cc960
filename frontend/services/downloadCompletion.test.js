import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useDownloadStore } from '@/stores/download.js'
import { AccountStorage } from './accountStorage.js'
import { completionListener, extractAfterDownload } from './downloadCompletion.js'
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

describe('the first event at 100 %', () => {
  it('enters the history, marks the order with the current token, unpacks the archive and deletes it, once', async () => {
    const id = await queued()
    event(id, { progress: 100, status: 'Downloading' })
    await settle()
    event(id, { progress: 100, status: 'Completed' })
    await settle()

    expect(history()).toHaveLength(1)
    expect(history()[0]).toMatchObject({ id, status: 'Downloading', autoZip: true, userinfo })
    expect(channel.requests().filter((r) => r.command)).toEqual([{ command: 'DOWNLOAD_ORDER_PIC', token: 'acc-1', data: { tid: '123' } }])
    expect(downloadStatusBus.downloadStatusUpdated).toEqual({ orderId: '123', type: 'img', timestamp: expect.any(Number) })
    expect(sent('extract_zip_file')).toEqual([
      { zipPath: '/home/seller/d/ab_123.zip', extractTo: '/home/seller/d/ab_123', overwrite: false, createSubdir: true },
    ])
    expect(sent('delete_file_safe')).toEqual([{ path: '/home/seller/d/ab_123.zip' }])
    expect(store.getTask(id)).toMatchObject({ status: 'Completed', autoZip: true })
    expect(logged.join('\n')).not.toMatch(/acc-1|ref-1|code-1/)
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

  it('never handles a download that failed short of 100 %, nor an event for a task the store lacks', async () => {
    const id = await queued()
    event(id, { progress: 40, status: { Error: '下载数据失败: cut' } })
    onEvent({ ...downloads.tasks.get(id), id: 'not-in-store', progress: 100, status: 'Completed' })
    await settle()
    expect(native.file('download_config.json')).toBeUndefined()
    expect(channel.requests().filter((r) => r.command)).toEqual([])
    expect(sent('extract_zip_file')).toEqual([])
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
    ['a folder name holding ".zip"', '/d/x.zip.d/name.zip', '/d/x.d/name.zip'],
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
