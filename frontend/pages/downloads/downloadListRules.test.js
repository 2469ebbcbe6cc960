import { describe, expect, it } from 'vitest'
import { barState, finishedTasks, runningTasks, stateLabel, statesChanged, taskState } from './downloadListRules.js'

const task = (id, status) => ({ id, status })

describe('tabs', () => {
  it('splits the store list by state, keeping its order, and leaves the store words out', () => {
    const list = [
      task('p', 'Pending'), task('c', 'Completed'), task('d', 'Downloading'), task('e', { Error: 'HTTP 500' }),
      task('z', 'Paused'), task('x', 'Cancelled'), task('s', 'pending'), task('s2', 'completed'), task('n', undefined),
    ]
    expect(runningTasks(list).map((t) => t.id)).toEqual(['p', 'd', 'z'])
    expect(finishedTasks(list).map((t) => t.id)).toEqual(['c', 'e', 'x'])
  })

  it.each([
    ['progress alone', [task('a', 'Completed'), { ...task('b', 'Downloading'), progress: 60 }], false],
    ['a task finishing', [task('a', 'Completed'), task('b', 'Completed')], true],
    ['a task failing', [task('a', 'Completed'), task('b', { Error: 'HTTP 500' })], true],
    ['a task added', [task('a', 'Completed'), task('b', 'Downloading'), task('c', 'pending')], true],
    ['a task removed', [task('b', 'Downloading')], true],
    ['a task replaced by another', [task('a', 'Completed'), task('c', 'Downloading')], true],
  ])('redraws at once for %s', (_, next, changed) => {
    const shown = [task('a', 'Completed'), { ...task('b', 'Downloading'), progress: 50 }]
    expect(statesChanged(shown, next)).toBe(changed)
  })
})

describe('state texts', () => {
  it.each([
    ['Pending', '等待中', undefined],
    ['Downloading', '下载中', undefined],
    ['Paused', '已暂停', undefined],
    ['Completed', '已完成', 'success'],
    [{ Error: 'HTTP 500' }, '下载失败', 'exception'],
    ['Cancelled', '已取消', undefined],
    ['completed', 'completed', undefined],
  ])('%j is labelled %s with bar %s', (status, label, bar) => {
    const state = taskState({ status })
    expect([stateLabel(state), barState(state)]).toEqual([label, bar])
  })
})
