import { expect, test } from 'vitest'
import { createOpeningQueue } from './openingQueue.js'

// Tasks run only when the test says so.
function fakeTasks() {
  const queued = []
  const later = (run) => {
    const task = { run }
    queued.push(task)
    return () => queued.splice(queued.indexOf(task), 1)
  }
  const next = () => queued.shift()?.run()
  return { later, next, pending: () => queued.length }
}

test('cards open at once within a task\'s lines, and the rest wait for the next tasks in the order opened', () => {
  const tasks = fakeTasks()
  const queue = createOpeningQueue({ budget: 3, later: tasks.later })
  const drawn = []
  for (const [card, lines] of [['a', 2], ['b', 1], ['c', 2], ['d', 2], ['e', 1]]) queue.open(lines, () => drawn.push(card))
  expect(drawn).toEqual(['a', 'b'])
  tasks.next()
  expect(drawn).toEqual(['a', 'b', 'c', 'd'])
  tasks.next()
  expect(drawn).toEqual(['a', 'b', 'c', 'd', 'e'])
  // One more task gives the budget back, then the queue asks for none.
  tasks.next()
  expect(tasks.pending()).toBe(0)
  queue.open(3, () => drawn.push('f'))
  expect(drawn.at(-1)).toBe('f')
})

test('a card that left the queue is never drawn, nor any card after stop', () => {
  const tasks = fakeTasks()
  const queue = createOpeningQueue({ budget: 1, later: tasks.later })
  const drawn = []
  queue.open(1, () => drawn.push('a'))
  const leaveB = queue.open(1, () => drawn.push('b'))
  queue.open(1, () => drawn.push('c'))
  queue.open(1, () => drawn.push('d'))
  leaveB()
  tasks.next()
  expect(drawn).toEqual(['a', 'c'])
  queue.stop()
  expect(tasks.pending()).toBe(0)
  expect(drawn).toEqual(['a', 'c'])
})
