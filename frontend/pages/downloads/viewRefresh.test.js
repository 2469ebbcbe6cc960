import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { viewRefresh } from './viewRefresh.js'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

it('refreshes at once, then once per period for everything that came meanwhile, and stops when cancelled', () => {
  const refresh = vi.fn()
  const view = viewRefresh(refresh, 1000)
  view.request()
  expect(refresh).toHaveBeenCalledTimes(1)
  for (let i = 0; i < 8; i++) view.request()
  vi.advanceTimersByTime(999)
  expect(refresh).toHaveBeenCalledTimes(1)
  vi.advanceTimersByTime(1)
  expect(refresh).toHaveBeenCalledTimes(2)
  vi.advanceTimersByTime(5000)
  expect(refresh).toHaveBeenCalledTimes(2)
  view.request()
  view.now()
  expect(refresh).toHaveBeenCalledTimes(4)
  view.request()
  view.cancel()
  vi.advanceTimersByTime(5000)
  expect(refresh).toHaveBeenCalledTimes(4)
})
