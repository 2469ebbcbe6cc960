import { describe, expect, it } from 'vitest'
import { barState, finishedTasks, listChanged, runningTasks, stateLabel, taskState } from './downloadListRules.js'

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

  const done = task('a', 'Completed')
  const running = { ...task('b', 'Downloading'), progress: 50 }
  it.each([
    ['progress alone', [done, { ...running, progress: 60 }], false],
    ['a task finishing', [done, task('b', 'Completed')], true],
    ['a task failing', [done, task('b', { Error: 'HTTP 500' })], true],
    ['a task added', [done, running, task('c', 'pending')], true],
    ['a task removed', [running], true],
    ['a task replaced by another', [done, task('c', 'Downloading')], true],
    ['two tasks changing places', [running, done], true],
    ['a finished task changing more than its state', [{ ...done, autoZip: true }, running], true],
  ])('redraws the tables at once for %s', (_, next, changed) => {
    expect(listChanged([done, running], next)).toBe(changed)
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
