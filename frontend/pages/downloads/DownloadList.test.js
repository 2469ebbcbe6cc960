import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus, { ElMessage, ElMessageBox } from 'element-plus'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { addFakeDownloads } from '@/services/testing/fakeDownloads.js'
import { installFakeNative, removeFakeNative } from '@/services/testing/fakeNative.js'
import { useDownloadStore } from '@/stores/download.js'
import DownloadList from './DownloadList.vue'
import FinishedTable from './FinishedTable.vue'
import RunningTable from './RunningTable.vue'

// The machine may be busy: give the page's chains of native calls time to end.
vi.setConfig({ testTimeout: 20000 })
const until = (check) => vi.waitFor(check, { timeout: 5000 })
const current = { nick: 'shop:a', type: 'tb', seller_id: '1' }
const other = { nick: 'other', type: 'jd', seller_id: '2' }
const done = (id, changes = {}) => ({
  id, final_file_name_actual: `${id}.zip`, file_path: `/d/${id}.zip`, status: 'Completed', progress: 100,
  total_bytes: 1536, userinfo: current, ...changes,
})

let native
let downloads
let store
let pinia
let messages

beforeEach(() => {
  native = installFakeNative()
  downloads = addFakeDownloads(native)
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  messages = []
  vi.spyOn(ElMessage, 'success').mockImplementation((text) => messages.push(['success', text]))
  vi.spyOn(ElMessage, 'error').mockImplementation((text) => messages.push(['error', text]))
  localStorage.setItem('currentAccount', JSON.stringify(current))
  pinia = createPinia()
  setActivePinia(pinia)
  store = useDownloadStore()
})
afterEach(() => {
  removeFakeNative()
  vi.restoreAllMocks()
  localStorage.clear()
})

// Mounted once the page has read the account's history and the store holds every entry of it.
async function page() {
  const wrapper = mount(DownloadList, { global: { plugins: [ElementPlus, pinia] } })
  const file = native.file('download_config.json')
  const entries = file ? JSON.parse(file).shop_tb.history : []
  await until(() => {
    expect(native.calls.some((call) => call.cmd === 'plugin:fs|exists')).toBe(true)
    for (const entry of entries) expect(store.getTask(entry.id)).toBeDefined()
  })
  await flushPromises()
  return wrapper
}

const tabs = (wrapper) => wrapper.findAll('.tab-button').map((tab) => tab.text())
const history = () => native.json('download_config.json').shop_tb.history.map((entry) => entry.id)
const names = (wrapper) => wrapper.findAll('.file-name').map((name) => name.text())

async function finishedTab(wrapper) {
  await wrapper.findAll('.tab-button')[1].trigger('click')
  return wrapper
}

describe('lists', () => {
  it('shows running and finished tasks apart, adding history entries the store lacks', async () => {
    store.addTask({ id: 'run', final_file_name_actual: 'run.zip', status: 'Downloading', progress: 42.7, speed: 2048, downloaded_bytes: 1024, total_bytes: 4096, userinfo: current })
    store.addTask({ id: 'queued', status: 'pending', userinfo: current })
    store.addTask(done('held', { status: 'Completed', autoZip: true }))
    store.addTask({ ...done('failed'), status: { Error: 'HTTP 500' }, progress: 30 })
    store.addTask(done('broken', { autoZip: true, extracted: false }))
    native.putFile('download_config.json', JSON.stringify({
      shop_tb: { history: [done('held', { final_file_name_actual: 'from history' }), done('old', { status: 'Downloading', userinfo: other })] },
    }))
    const wrapper = await page()

    // An entry written at 100 % while its event still said "Downloading" is a finished download.
    expect(tabs(wrapper)).toEqual(['下载中 (1)', '已完成 (4)'])
    expect(store.getTask('old')).toMatchObject({ status: 'Completed', progress: 100, speed: 0, userinfo: current })
    expect(store.getTask('held').final_file_name_actual).toBe('held.zip')
    const running = wrapper.text()
    expect(running).toContain('2 KB/s')
    expect(running).toContain('1 KB / 4 KB')
    expect(wrapper.findAll('.el-progress__text').map((bar) => bar.text())).toContain('42%')

    await finishedTab(wrapper)
    expect(names(wrapper)).toEqual(expect.arrayContaining(['held.zip 已自动解压缩', 'failed.zip', 'broken.zip 解压失败', 'old.zip']))
    const failedRow = wrapper.findAll('.el-table__body-wrapper tr').find((row) => row.text().includes('failed.zip'))
    expect(failedRow.text()).toContain('下载失败')
    expect(failedRow.find('.el-progress.is-exception').exists()).toBe(true)
    expect(failedRow.text()).not.toContain('打开')
  })

  it('shows the time each download finished, kept over a restart; "-" for an entry without it', async () => {
    const finishedAt = new Date(2026, 0, 2, 3, 4, 5).getTime()
    native.putFile('download_config.json', JSON.stringify({ shop_tb: { history: [done('dated', { finishedAt }), done('undated')] } }))
    const wrapper = await finishedTab(await page())
    const timeOf = (id) => wrapper.findAll('.el-table__body-wrapper tr').find((row) => new RegExp(`\\b${id}\\.zip`).test(row.text())).findAll('td')[3].text()
    await until(() => expect(timeOf('dated')).toBe('2026/01/02 03:04:05'))
    expect(timeOf('undated')).toBe('-')
  })

  it('moves a task that finishes to the finished tab at once, inside the hold on progress redraws', async () => {
    store.addTask({ id: 'run', final_file_name_actual: 'run.zip', status: 'Downloading', progress: 10, total_bytes: 4096, userinfo: current })
    const wrapper = await page()
    store.updateTask('run', { progress: 20 })
    await flushPromises()
    store.updateTask('run', { status: 'Completed', progress: 100 })
    await flushPromises()
    expect(tabs(wrapper)).toEqual(['下载中 (0)', '已完成 (1)'])
  })

  it('draws progress in the running cells within a quarter of a second, leaving the table as it is', async () => {
    // Started a second apart, the later first in the list.
    store.addTask({ id: 'run', final_file_name_actual: 'run.zip', status: 'Downloading', progress: 10, speed: 1024, downloaded_bytes: 1024, total_bytes: 4096, userinfo: current, startTime: 2000 })
    store.addTask({ id: 'next', final_file_name_actual: 'next.zip', status: 'Downloading', progress: 5, total_bytes: 0, userinfo: current, startTime: 1000 })
    native.putFile('download_config.json', JSON.stringify({ shop_tb: { history: [done('old')] } }))
    const wrapper = await page()
    const table = wrapper.findComponent(RunningTable)
    const rows = table.props('tasks')
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      const bars = () => wrapper.findAll('.el-progress__text').map((bar) => bar.text())
      store.updateTask('run', { progress: 20.9, speed: 2048, downloaded_bytes: 2048 })
      store.updateTask('next', { progress: 30, total_bytes: 1536 })
      await flushPromises()
      await vi.advanceTimersByTimeAsync(250)
      expect(bars()).toEqual(['20%', '30%'])
      expect(wrapper.text()).toContain('2 KB/s')
      expect(wrapper.text()).toContain('2 KB / 4 KB')
      expect(wrapper.findAll('td .size-text').map((size) => size.text())).toContain('1.5 KB')
      expect(table.props('tasks')).toBe(rows)
    } finally {
      vi.useRealTimers()
    }
  })

  it('says so when a tab is empty', async () => {
    const wrapper = await page()
    expect(wrapper.text()).toContain('暂无下载任务')
    await finishedTab(wrapper)
    expect(wrapper.text()).toContain('暂无已完成任务')
    expect(wrapper.text()).toContain('清空全部记录')
  })
})

describe('deleting', () => {
  beforeEach(() => {
    native.putFile('download_config.json', JSON.stringify({ shop_tb: { history: [done('a'), done('b'), done('c')] } }))
  })

  async function row(wrapper, id) {
    let found
    await until(() => {
      found = wrapper.findAll('.el-table__body-wrapper tr').find((tr) => tr.text().includes(`${id}.zip`))
      expect(found).toBeDefined()
    })
    return found
  }

  it('deletes one entry from the list and the history', async () => {
    const wrapper = await finishedTab(await page())
    const remove = (await row(wrapper, 'b')).findAll('button').find((button) => button.text() === '删除')
    await remove.trigger('click')
    await until(() => expect(messages).toEqual([['success', '历史记录已删除']]))
    expect(history()).toEqual(['a', 'c'])
    expect(store.getTask('b')).toBeUndefined()
  })

  it('keeps an entry whose history write failed, and says so', async () => {
    const wrapper = await finishedTab(await page())
    native.fail('plugin:fs|write_text_file', 'failed to write file: No space left on device')
    const remove = (await row(wrapper, 'b')).findAll('button').find((button) => button.text() === '删除')
    await remove.trigger('click')
    await until(() => expect(messages).toEqual([['error', '删除任务失败: 移除下载历史失败']]))
    expect(store.getTask('b')).toBeDefined()
    expect(names(wrapper)).toContain('b.zip')
  })

  it('clears all finished entries of the history and every finished row at once, once confirmed', async () => {
    store.addTask({ ...done('failed'), status: { Error: 'HTTP 500' } })
    store.addTask({ ...done('cancelled'), status: 'Cancelled' })
    store.addTask({ id: 'run', status: 'Downloading', progress: 10, userinfo: current })
    const confirm = vi.spyOn(ElMessageBox, 'confirm').mockRejectedValueOnce('cancel').mockResolvedValueOnce('confirm')
    const wrapper = await finishedTab(await page())
    const clear = () => wrapper.findAll('button').find((button) => button.text() === '清空全部记录').trigger('click')
    await clear()
    await flushPromises()
    expect(history()).toEqual(['a', 'b', 'c'])
    await clear()
    await until(() => expect(messages).toEqual([['success', '已清空全部记录']]))
    expect(confirm).toHaveBeenCalledWith('是否确定清空全部已完成记录？', '提示', expect.objectContaining({ type: 'warning', confirmButtonText: '确定', cancelButtonText: '取消' }))
    expect(history()).toEqual([])
    expect(store.downloadList.map((task) => task.id)).toEqual(['run'])
    expect(wrapper.text()).toContain('暂无已完成任务')
  })

  it('deletes the selected entries one by one once confirmed, keeping those it could not', async () => {
    const confirm = vi.spyOn(ElMessageBox, 'confirm').mockResolvedValue('confirm')
    const wrapper = await finishedTab(await page())
    wrapper.findComponent(FinishedTable).vm.$emit('selection-change', ['a', 'c'])
    await flushPromises()
    const button = wrapper.findAll('button').find((b) => b.text() === '删除选中记录 (2)')
    native.fail('plugin:fs|write_text_file', 'failed to write file: No space left on device', 1)
    await button.trigger('click')
    await until(() => expect(messages).toEqual([['error', '删除任务失败: 移除下载历史失败']]))
    expect(confirm).toHaveBeenCalledWith('确定删除选中的 2 条记录？', '提示', expect.objectContaining({ type: 'warning' }))
    expect(history()).toEqual(['a', 'b'])
    expect(store.downloadList.map((task) => task.id).sort()).toEqual(['a', 'b'])
    expect(wrapper.text()).toContain('清空全部记录')
  })
})
