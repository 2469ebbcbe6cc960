import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { DownloadService, openedPaths } from './downloadService.js'
import { addFakeDownloads } from './testing/fakeDownloads.js'
import { installFakeNative, removeFakeNative } from './testing/fakeNative.js'

const account = { nick: 'shop:a', type: 'tb', seller_id: '1', access_token: 'acc', refresh_token: 'ref', token: 'code' }
const plainAccount = { nick: 'shop:a', type: 'tb', seller_id: '1' }
const entry = (id) => ({ id, status: 'Completed', userinfo: plainAccount })

let native
let downloads
let logged

beforeEach(() => {
  native = installFakeNative()
  downloads = addFakeDownloads(native)
  logged = []
  for (const level of ['log', 'warn', 'error']) {
    vi.spyOn(console, level).mockImplementation((...args) => logged.push(args.map(String).join(' ')))
  }
})
afterEach(() => {
  removeFakeNative()
  vi.restoreAllMocks()
})

const sent = (cmd) => native.calls.filter((call) => call.cmd === cmd).map((call) => call.args)

describe('addDownloadTask', () => {
  it('queues the task without the account tokens, starts it and answers its id', async () => {
    const result = await DownloadService.addDownloadTask({ orderId: '9', fileName: 'a.zip', url: 'http://h/zip/9.zip', savePath: '/d', userinfo: account })
    expect(result).toEqual({ success: true, taskId: expect.any(String), message: '下载任务已添加' })
    expect(sent('add_download_task')).toEqual([{ url: 'http://h/zip/9.zip', fileNameDown: 'a.zip', userinfo: plainAccount, saveDir: '/d' }])
    expect(sent('start_download')).toEqual([{ taskId: result.taskId }])
    expect(JSON.stringify(native.calls)).not.toMatch(/acc|ref|code/)
  })

  it('answers success even when the start fails, and the native text when queueing fails', async () => {
    native.fail('start_download', '任务已在下载中')
    await expect(DownloadService.addDownloadTask({ fileName: 'a.zip', url: 'u', savePath: '/d' })).resolves.toMatchObject({ success: true })
    expect(logged).toContain('开始下载失败: 任务已在下载中')
    await expect(DownloadService.addDownloadTask({ fileName: 'a.zip', url: 'u', savePath: '' })).resolves.toEqual({
      success: false, taskId: null, message: '添加任务失败: 保存目录不能为空',
    })
  })
})

describe('openDownloadedFile', () => {
  // Only the file's own ".zip" ending gives the unpacked folder.
  it.each([
    ['an extracted archive: its folder, then the archive', { autoZip: true, file_path: '/a/b/order.zip' }, ['/a/b/order', '/a/b/order.zip']],
    ['an upper-case ending', { autoZip: true, file_path: '/a/b/ORDER.ZIP' }, ['/a/b/ORDER', '/a/b/ORDER.ZIP']],
    ['a folder name holding ".zip"', { autoZip: true, file_path: '/home/s/x.zip.d/o.zip' }, ['/home/s/x.zip.d/o', '/home/s/x.zip.d/o.zip']],
    ['an archive whose unpacking failed: the archive', { autoZip: true, extracted: false, file_path: '/a/b/order.zip' }, ['/a/b/order.zip']],
    ['no automatic extraction: the file path', { autoZip: false, file_path: '/a/b/order.zip' }, ['/a/b/order.zip']],
    ['a picture', { autoZip: true, file_path: '/a/b/p.png' }, ['/a/b/p.png']],
  ])('reveals for %s', (_, task, paths) => {
    expect(openedPaths(task)).toEqual(paths)
  })

  it('reveals the unpacked folder when it exists, else the archive, else names what is missing', async () => {
    const task = { autoZip: true, file_path: '/d/o.zip' }
    downloads.files.add('/d/o').add('/d/o.zip')
    await expect(DownloadService.openDownloadedFile(task)).resolves.toEqual({ success: true, message: '文件已打开' })
    downloads.files.delete('/d/o')
    await expect(DownloadService.openDownloadedFile(task)).resolves.toEqual({ success: true, message: '文件已打开' })
    expect(sent('open_file_in_directory').map((args) => args.path)).toEqual(['/d/o', '/d/o', '/d/o.zip'])
    downloads.files.delete('/d/o.zip')
    await expect(DownloadService.openDownloadedFile(task)).resolves.toEqual({
      success: false, message: '打开文件失败: 文件不存在: /d/o；文件不存在: /d/o.zip',
    })
    await expect(DownloadService.openDownloadedFile({ file_path: '/gone.png' })).resolves.toEqual({
      success: false, message: '打开文件失败: 文件不存在: /gone.png',
    })
  })
})

describe('history removal', () => {
  beforeEach(() => {
    native.putFile('download_config.json', JSON.stringify({ shop_tb: { history: [entry('t1'), entry('t2')] } }))
  })

  it('removes one entry, or all, and tells the float window', async () => {
    await expect(DownloadService.deleteHistoryTask('t1', 'shop_tb')).resolves.toEqual({ success: true, message: '任务已删除' })
    expect(native.json('download_config.json').shop_tb.history).toEqual([entry('t2')])
    await expect(DownloadService.deleteHistoryTask('unknown', 'shop_tb')).resolves.toMatchObject({ success: true })
    await expect(DownloadService.clearHistoryTasks('shop_tb')).resolves.toMatchObject({ success: true })
    expect(native.json('download_config.json').shop_tb.history).toEqual([])
    await vi.waitFor(() => expect(downloads.emitted).toHaveLength(3))
    expect(downloads.emitted).toEqual([
      { event: 'deleteTask-float', payload: { type: 'one', data: { nick: 'shop_tb', taskId: 't1' } } },
      { event: 'deleteTask-float', payload: { type: 'one', data: { nick: 'shop_tb', taskId: 'unknown' } } },
      { event: 'deleteTask-float', payload: { type: 'all', data: { nick: 'shop_tb' } } },
    ])
  })

  it('answers the failure and tells no window when the history could not be written', async () => {
    native.fail('plugin:fs|write_text_file', 'failed to write file: No space left on device')
    await expect(DownloadService.deleteHistoryTask('t1', 'shop_tb')).resolves.toEqual({ success: false, message: '删除任务失败: 移除下载历史失败' })
    await expect(DownloadService.clearHistoryTasks('shop_tb')).resolves.toEqual({ success: false, message: '删除任务失败: 移除下载历史失败' })
    expect(sent('plugin:event|emit')).toEqual([])
  })
})

describe('onDownloadProgress', () => {
  it('hands each event task to the callback until stopped', async () => {
    const seen = []
    const stop = await DownloadService.onDownloadProgress((task) => seen.push(task.progress))
    const id = await DownloadService.addDownloadTask({ fileName: 'a.zip', url: 'u', savePath: '/d' }).then((r) => r.taskId)
    downloads.progress(id, { progress: 40 })
    stop()
    downloads.progress(id, { progress: 80 })
    expect(seen).toEqual([40])
  })
})
