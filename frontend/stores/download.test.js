import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { useDownloadStore } from './download.js'

const account = { nick: 'shop:a', type: 'tb', seller_id: '1', access_token: 'acc', refresh_token: 'ref', token: 'code' }
const plainAccount = { nick: 'shop:a', type: 'tb', seller_id: '1' }

let store

beforeEach(() => {
  setActivePinia(createPinia())
  store = useDownloadStore()
  for (const level of ['log', 'warn']) vi.spyOn(console, level).mockImplementation(() => {})
})

describe('addTask', () => {
  it('fills the defaults for absent and empty members, keeps what the caller gave, and drops the tokens', () => {
    vi.spyOn(Date, 'now').mockReturnValue(5000)
    const id = store.addTask({ id: 't1', orderId: '9', fileName: 'a.zip', status: '', progress: 0, speed: 7, userinfo: account, lastUpdate: 1 })
    expect(id).toBe('t1')
    expect(store.getTask('t1')).toEqual({
      id: 't1', orderId: '9', fileName: 'a.zip', userinfo: plainAccount, serverInfo: null, status: 'pending', progress: 0,
      downloadedBytes: 0, total_bytes: 0, speed: 7, startTime: 5000, lastUpdate: 5000, supportsResume: false, error: null, retryCount: 0,
    })
  })

  it('makes an id beginning with "task_" for a record without one', () => {
    expect(store.addTask({ fileName: 'x' })).toMatch(/^task_\d+_[0-9a-z]{9}$/)
  })

  it('merges a record whose id the store holds instead of adding it', () => {
    store.addTask({ id: 't1', fileName: 'a.zip', startTime: 1 })
    expect(store.addTask({ id: 't1', speed: 3 })).toBe('t1')
    expect(store.downloadList).toHaveLength(1)
    expect(store.getTask('t1')).toMatchObject({ fileName: 'a.zip', speed: 3, startTime: 1 })
  })
})

describe('updateTask', () => {
  beforeEach(() => store.addTask({ id: 't1', fileName: 'a.zip' }))

  it.each([
    ['above 100', { progress: 150 }, { progress: 100, status: 'completed' }],
    ['below 0', { progress: -5 }, { progress: 0, status: 'pending' }],
    ['null', { progress: null }, { progress: 0, status: 'pending' }],
    ['100 with a status', { progress: 100, status: 'Downloading' }, { progress: 100, status: 'Downloading' }],
    ['100 from an event past its total', { progress: 104.2, status: 'Completed' }, { progress: 100, status: 'Completed' }],
  ])('keeps progress %s within 0..100', (_, changes, expected) => {
    expect(store.updateTask('t1', changes)).toBe(true)
    expect(store.getTask('t1')).toMatchObject(expected)
  })

  it('sets the end time only when an update without status completes the task', () => {
    store.updateTask('t1', { progress: 100, status: 'Downloading' })
    expect(store.getTask('t1').endTime).toBeUndefined()
    store.updateTask('t1', { progress: 100 })
    expect(store.getTask('t1').endTime).toEqual(expect.any(Number))
  })

  it('keeps the moment an event first told of the end as finishedAt', () => {
    const now = vi.spyOn(Date, 'now')
    now.mockReturnValue(1000)
    store.updateTask('t1', { progress: 100, status: 'Downloading' })
    expect(store.getTask('t1').finishedAt).toBeUndefined()
    now.mockReturnValue(2000)
    store.updateTask('t1', { status: 'Completed' })
    now.mockReturnValue(3000)
    store.updateTask('t1', { status: 'Completed', speed: 0 })
    expect(store.getTask('t1').finishedAt).toBe(2000)
    store.addTask({ id: 't2', status: 'Downloading' })
    store.updateTask('t2', { status: { Error: 'HTTP 500' } })
    expect(store.getTask('t2').finishedAt).toBe(3000)
  })

  it('adds nothing for an id it does not hold, and strips tokens from merged userinfo', () => {
    expect(store.updateProgress('native-id', { progress: 50 })).toBe(false)
    expect(store.getTask('native-id')).toBeUndefined()
    store.updateTask('t1', { userinfo: account })
    expect(store.getTask('t1').userinfo).toEqual(plainAccount)
  })
})

describe('removal and the list', () => {
  it('removeTaskAll removes every finished task: completed, failed and cancelled', () => {
    const statuses = ['Completed', 'completed', { Error: '下载数据失败: cut' }, 'Downloading', 'Cancelled', 'Paused']
    statuses.forEach((status, n) => store.addTask({ id: `t${n}`, status, startTime: n + 1 }))
    expect(store.removeTaskAll()).toBe(3)
    expect(store.downloadList.map((task) => task.id)).toEqual(['t5', 't3', 't1'])
    expect(store.removeTask('t3')).toBe(true)
    expect(store.removeTask('t3')).toBe(false)
  })
})
