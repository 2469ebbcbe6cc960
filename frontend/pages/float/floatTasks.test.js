import { describe, expect, it } from 'vitest'
import {
  applyDeletion, barColour, changesStatus, groupStatusClass, groupStatusText, groupTasks, mergeHistory, overallProgress,
  progressText, taskCounts, taskStatusText, withProgressEvents,
} from './floatTasks.js'

const shop = { nick: 'shop:assistant', type: 'tb' }
const other = { nick: 'other', type: 'jd' }
const task = (id, status, progress, userinfo = shop) => ({ id, status, progress, userinfo })
const ids = (group) => group.tasks.map((t) => t.id)

describe('grouping', () => {
  it('orders each account by status rank, equal ranks in list order', () => {
    const groups = groupTasks([
      task('c', 'Completed', 100), task('p', 'Pending', 0), task('e', { Error: 'HTTP 500' }, 10),
      task('d', 'Downloading', 50), task('x', 'Weird', 0), task('d2', 'Downloading', 30), task('z', 'Paused', 20),
    ])
    expect([...groups.keys()]).toEqual(['shop_tb'])
    expect(ids(groups.get('shop_tb'))).toEqual(['d', 'd2', 'p', 'z', 'e', 'c', 'x'])
    expect(groups.get('shop_tb').progress).toBeCloseTo(210 / 7, 10)
    expect(groups.get('shop_tb').userinfo).toBe(shop)
  })

  it('puts a task without an account into the group of the task before it, the first into ""', () => {
    const groups = groupTasks([
      task('a', 'Pending', null, null), task('b', 'Pending', 40, other), task('c', 'Pending', undefined, {}),
      task('d', 'Pending', 20, shop),
    ])
    expect([...groups.entries()].map(([key, group]) => [key, ids(group), group.progress]))
      .toEqual([['', ['a'], 0], ['other_jd', ['b', 'c'], 20], ['shop_tb', ['d'], 20]])
  })

  // The native side does not clamp: more bytes than the server announced give more than 100 %.
  it('counts a task past its announced size as 100 %, and one below 0 as 0 %', () => {
    const groups = groupTasks([task('over', 'Downloading', 150), task('half', 'Downloading', 50), task('neg', 'Downloading', -20)])
    expect(groups.get('shop_tb').progress).toBe(50)
    expect(overallProgress(groupTasks([task('over', 'Downloading', 250)]))).toBe(100)
  })

  it('replaces the task of a progress event, appends a new one, and groups anew', () => {
    let groups = groupTasks([task('a', 'Pending', 0), task('b', 'Downloading', 50)])
    groups = withProgressEvents(groups, [task('a', 'Downloading', 60), task('a', 'Downloading', 80)])
    groups = withProgressEvents(groups, [task('n', 'Pending', 0, other)])
    expect(ids(groups.get('shop_tb'))).toEqual(['b', 'a'])
    expect(groups.get('shop_tb').progress).toBe(65)
    expect(ids(groups.get('other_jd'))).toEqual(['n'])
  })
})

describe('histories', () => {
  it('adds entries not shown yet, with the progress rule, into existing or new groups', () => {
    const groups = groupTasks([task('live', 'Downloading', 40)])
    mergeHistory(groups, [
      task('live', 'Completed', 100),
      { id: 'old', status: 'Completed', progress: 0, userinfo: shop },
      { status: 'Completed', userinfo: shop },
      { id: 'lost', status: { Error: 'gone' }, userinfo: { type: 'tb' } },
      { id: 'lost2', status: 'Completed', progress: 0, userinfo: null },
      { id: 'o1', status: 'Cancelled', progress: 0, userinfo: other },
      { id: 'o2', status: 'Completed', progress: 100, userinfo: other },
    ])
    expect(groups.get('shop_tb').tasks.map((t) => [t.id, t.status, t.progress]))
      .toEqual([['live', 'Downloading', 40], ['old', 'Completed', 100]])
    expect(ids(groups.get('未知账号'))).toEqual(['lost', 'lost2'])
    // A group made by the history takes its first entry's progress until the next grouping.
    expect(groups.get('other_jd').progress).toBe(0)
    expect(groups.get('shop_tb').progress).toBe(40)
  })

  it('counts an entry stored at 100 % while its event still said "Downloading" as completed, not active', () => {
    const groups = mergeHistory(new Map(), [
      { id: 'h1', status: 'Downloading', progress: 100, userinfo: shop },
      { id: 'h2', status: 'Completed', progress: 100, userinfo: shop },
    ])
    expect(taskCounts(groups)).toEqual({ active: 0, completed: 2, total: 2 })
    expect(groupStatusText(groups.get('shop_tb'))).toBe('已完成')
  })

  it('drops one task or empties a group on "deleteTask-float", and ignores unknown accounts', () => {
    const groups = groupTasks([task('a', 'Completed', 100), task('b', 'Pending', 0), task('c', 'Completed', 100, other)])
    applyDeletion(groups, { type: 'one', data: { nick: 'shop_tb', taskId: 'a' } })
    applyDeletion(groups, { type: 'one', data: { nick: 'nobody_tb', taskId: 'b' } })
    expect(ids(groups.get('shop_tb'))).toEqual(['b'])
    applyDeletion(groups, { type: 'all', data: { nick: 'other_jd' } })
    expect(groups.get('other_jd').tasks).toEqual([])
    expect([groupStatusText(groups.get('other_jd')), groupStatusClass(groups.get('other_jd'))]).toEqual(['已完成', 'status-completed'])
  })
})

describe('derived values', () => {
  it('counts active, completed and all tasks, and the overall progress', () => {
    const groups = groupTasks([
      task('a', 'Downloading', 50), task('b', 'Pending', 0), task('c', 'Completed', 100),
      task('d', { Error: 'x' }, 10, other), task('e', 'Paused', 33, other),
    ])
    expect(taskCounts(groups)).toEqual({ active: 2, completed: 1, total: 5 })
    expect(overallProgress(groups)).toBe(Math.round((50 + 21.5) / 2))
    expect(overallProgress(new Map())).toBe(0)
  })

  it.each([
    [['Downloading', 'Downloading', 'Completed'], '2个下载中', 'status-downloading'],
    [['Completed', 'Completed'], '已完成', 'status-completed'],
    [['Completed', 'Pending'], '等待中', 'status-pending'],
    [['Paused', { Error: 'x' }], '等待中', 'status-pending'],
  ])('a group of %j reads %s', (statuses, text, cls) => {
    const group = groupTasks(statuses.map((status, i) => task(`t${i}`, status, 0))).get('shop_tb')
    expect([groupStatusText(group), groupStatusClass(group)]).toEqual([text, cls])
  })

  it.each([
    ['Downloading', '下载中'], ['Pending', '等待中'], ['Completed', '已完成'], ['Paused', '已暂停'],
    ['Error', '错误'], [{ Error: '文件大小不符' }, '文件大小不符'], ['Cancelled', ''], ['pending', ''], [undefined, ''],
  ])('status %j reads %j', (status, text) => {
    expect(taskStatusText(status)).toBe(text)
  })

  it('colours a group bar red below 30 % and shows one decimal', () => {
    expect([barColour(29.9), barColour(30), barColour(0)]).toEqual(['#ff6b6b', '#6bcf7f', '#ff6b6b'])
    expect([progressText(29.94), progressText(100)]).toEqual(['29.9%', '100.0%'])
  })
})

describe('progress events', () => {
  it.each([
    ['more progress', task('d', 'Downloading', 60), false],
    ['another failure text', task('e', { Error: 'timed out' }, 10), false],
    ['a task finishing', task('d', 'Completed', 100), true],
    ['a task failing', task('d', { Error: 'HTTP 500' }, 50), true],
    ['a new task', task('n', 'Pending', 0), true],
  ])('are drawn at once for %s', (_, event, urgent) => {
    const groups = groupTasks([task('d', 'Downloading', 50), task('e', { Error: 'HTTP 500' }, 10, other)])
    expect(changesStatus(groups, event)).toBe(urgent)
  })
})
