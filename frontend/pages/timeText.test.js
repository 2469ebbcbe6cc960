import { describe, expect, test } from 'vitest'
import { completionTime } from './downloads/downloadListRules.js'
import { localDateTimeText } from './timeText.js'

describe('times in Chinese whatever the machine locale', () => {
  test.each([
    ['an afternoon', new Date(2026, 11, 16, 14, 34, 5), '2026/12/16 14:34:05'],
    ['midnight, as 00 not 24', new Date(2026, 0, 2, 0, 0, 9), '2026/01/02 00:00:09'],
    ['milliseconds', new Date(2024, 2, 5, 9, 7, 30).getTime(), '2024/03/05 09:07:30'],
    ['no time', 'not a time', ''],
  ])('%s', (_, moment, text) => {
    expect(localDateTimeText(moment)).toBe(text)
  })

  test('the download list shows completion times so, and "-" without one', () => {
    expect(completionTime({ finishedAt: new Date(2026, 11, 16, 14, 34, 5).getTime() })).toBe('2026/12/16 14:34:05')
    expect(completionTime({})).toBe('-')
    expect(completionTime({ finishedAt: Number.NaN })).toBe('-')
  })
})
