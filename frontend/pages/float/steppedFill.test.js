import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { h, nextTick, ref, withDirectives } from 'vue'
import { FILL_STEADY_PERCENT, FILL_STEP_MS, vSteppedFill } from './steppedFill.js'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

function bar(width, colour) {
  const value = ref({ width, colour })
  const wrapper = mount(() => withDirectives(h('div'), [[vSteppedFill, value.value]]))
  const drawn = () => [wrapper.element.style.width, wrapper.element.style.background]
  return { value, wrapper, drawn }
}

test('a new width and colour are reached in three steps, the first with the change itself', async () => {
  const { value, drawn } = bar(0, '#ff6b6b')
  expect(drawn()).toEqual(['0%', '#ff6b6b'])
  value.value = { width: 60, colour: '#6bcf7f' }
  await nextTick()
  const seen = [drawn()]
  for (let step = 1; step < 3; step++) {
    vi.advanceTimersByTime(FILL_STEP_MS)
    seen.push(drawn())
  }
  expect(seen).toEqual([
    ['20%', '#ce8c72'],
    ['40%', '#9cae78'],
    ['60%', '#6bcf7f'],
  ])
  vi.advanceTimersByTime(10 * FILL_STEP_MS)
  expect(drawn()).toEqual(['60%', '#6bcf7f'])
})

test('a change during the steps goes on from where the bar stands; unmounting ends the steps', async () => {
  const { value, wrapper, drawn } = bar(0, '#6bcf7f')
  value.value = { width: 30, colour: '#6bcf7f' }
  await nextTick()
  expect(drawn()[0]).toBe('10%')
  value.value = { width: 40, colour: '#6bcf7f' }
  await nextTick()
  vi.advanceTimersByTime(3 * FILL_STEP_MS)
  expect(drawn()[0]).toBe('40%')
  value.value = { width: 100, colour: '#6bcf7f' }
  await nextTick()
  wrapper.unmount()
  expect(vi.getTimerCount()).toBe(0)
})

test('a small move in the same colour is drawn at once; one that changes the colour still steps', async () => {
  const { value, drawn } = bar(26, '#ff6b6b')
  value.value = { width: 26 + FILL_STEADY_PERCENT - 1, colour: '#ff6b6b' }
  await nextTick()
  expect(drawn()).toEqual([`${26 + FILL_STEADY_PERCENT - 1}%`, '#ff6b6b'])
  expect(vi.getTimerCount()).toBe(0)
  value.value = { width: 30, colour: '#6bcf7f' }
  await nextTick()
  expect(drawn()[1]).not.toBe('#6bcf7f')
  vi.advanceTimersByTime(2 * FILL_STEP_MS)
  expect(drawn()).toEqual(['30%', '#6bcf7f'])
})
