import { mount } from '@vue/test-utils'
import ElementPlus, { ElMessage } from 'element-plus'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { DOWNLOAD_DIR, installFakeNative, removeFakeNative } from '@/services/testing/fakeNative.js'
import DownloadDialog from './DownloadDialog.vue'

let native
let wrapper

const settle = async () => {
  for (let i = 0; i < 30; i++) await new Promise((resolve) => setTimeout(resolve, 0))
}
const button = (text) => [...document.querySelectorAll('.el-dialog .el-button')].find((b) => b.textContent.trim() === text)
const ENTRIES = [{ fileName: 'a.zip', orderId: '1' }, { fileName: 'b.zip', orderId: '2' }]

beforeEach(() => {
  localStorage.setItem('currentAccount', JSON.stringify({ nick: 'shop:a', type: 'tb', seller_id: '9' }))
  native = installFakeNative()
  vi.spyOn(ElMessage, 'error').mockImplementation(() => {})
  vi.spyOn(ElMessage, 'warning').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  wrapper = mount(DownloadDialog, { global: { plugins: [ElementPlus] }, attachTo: document.body })
})

afterEach(() => {
  wrapper.unmount()
  removeFakeNative()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

async function open(options) {
  const answer = wrapper.vm.showDialog(options)
  await settle()
  return answer
}

test('opens at the account\'s last folder, lists the files, and answers the folder with each save path', async () => {
  const answer = open({ orderList: ENTRIES, defaultPath: '/elsewhere' })
  await settle()
  expect(document.querySelector('.el-dialog input').value).toBe(DOWNLOAD_DIR)
  expect(document.querySelector('.file-box').textContent).toContain('将下载以下文件：')
  expect([...document.querySelectorAll('.file-name')].map((e) => e.textContent)).toEqual(['a.zip', 'b.zip'])
  native.dialogAnswer = '/chosen'
  button('浏览...').click()
  await settle()
  button('下载').click()
  const result = await answer
  expect(result).toMatchObject({ canceled: false, directoryPath: '/chosen' })
  expect(result.filePaths.map((f) => [f.fileName, f.orderId, f.savePath])).toEqual([
    ['a.zip', '1', '/chosen/a.zip'],
    ['b.zip', '2', '/chosen/b.zip'],
  ])
  expect(native.json('download_config.json').shop_tb.lastDownloadPath).toBe('/chosen')
})

test('one file is named alone; cancelling answers canceled and saves nothing', async () => {
  const answer = open({ orderList: ENTRIES[0] })
  await settle()
  expect(document.querySelector('.file-box').textContent.replace(/\s+/g, '')).toBe('将下载文件：a.zip')
  button('取消').click()
  expect(await answer).toEqual({ canceled: true })
  expect(native.json('download_config.json').shop_tb?.lastDownloadPath ?? '').toBe('')
})

test('a folder that cannot be saved: the message, and the answer is a rejection', async () => {
  const answer = open({ orderList: ENTRIES })
  answer.catch(() => {})
  await settle()
  native.fail('plugin:fs|write_text_file', 'disk full')
  button('下载').click()
  await expect(answer).rejects.toBe('disk full')
  expect(ElMessage.error).toHaveBeenCalledWith('保存路径设置失败: disk full')
})
