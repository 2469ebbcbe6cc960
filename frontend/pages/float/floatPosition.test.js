import { describe, expect, it } from 'vitest'
import { clampPosition, monitorBounds, POSITION_LIFETIME_MS, readStoredPosition, storedPositionText } from './floatPosition.js'

const NOW = 1_750_000_000_000
const DEFAULT = { x: 500, y: 100 }
const stored = (value) => JSON.stringify(value)

describe('stored position', () => {
  it.each([
    ['saved a moment ago, rounded', stored({ x: 1200.6, y: -40.4, timestamp: NOW - 1 }), { x: 1201, y: -40 }, 'valid'],
    ['one millisecond short of 720 hours', stored({ x: 10, y: 20, timestamp: NOW - POSITION_LIFETIME_MS + 1 }), { x: 10, y: 20 }, 'valid'],
    ['exactly 720 hours old', stored({ x: 10, y: 20, timestamp: NOW - POSITION_LIFETIME_MS }), DEFAULT, 'expired'],
    ['without a timestamp', stored({ x: 10, y: 20 }), DEFAULT, 'expired'],
    ['with timestamp 0', stored({ x: 10, y: 20, timestamp: 0 }), DEFAULT, 'expired'],
    ['with a coordinate that is text', stored({ x: '10', y: 20, timestamp: NOW }), DEFAULT, 'expired'],
    ['not JSON', '{x: 1', DEFAULT, 'unreadable'],
    ['JSON null', 'null', DEFAULT, 'unreadable'],
    ['absent', null, DEFAULT, 'absent'],
  ])('%s', (_, text, position, outcome) => {
    expect(readStoredPosition(text, NOW)).toEqual({ position, outcome })
  })

  it('is saved rounded with the time of saving, and reads back', () => {
    const text = storedPositionText({ x: 99.5, y: 200.2 }, NOW)
    expect(JSON.parse(text)).toEqual({ x: 100, y: 200, timestamp: NOW })
    expect(readStoredPosition(text, NOW + 1000).position).toEqual({ x: 100, y: 200 })
  })
})

describe('monitor bounds and clamping', () => {
  const monitor = (x, y, width, height) => ({ position: { x, y }, size: { width, height } })
  const pair = [monitor(0, 0, 1920, 1080), monitor(1920, -200, 2560, 1440)]
  const window = { width: 170, height: 50 }

  it('spans the union of the monitors, and nothing when there are none', () => {
    expect(monitorBounds(pair)).toEqual({ left: 0, top: -200, right: 4480, bottom: 1240 })
    expect(monitorBounds([])).toBeNull()
    expect(monitorBounds(undefined)).toBeNull()
  })

  it.each([
    ['inside the first monitor', { x: 100, y: 100 }, { x: 100, y: 100 }],
    ['across onto the second monitor', { x: 3000.4, y: -150.6 }, { x: 3000, y: -151 }],
    ['past the outer right and bottom edges', { x: 9000, y: 5000 }, { x: 4480 - 170, y: 1240 - 50 }],
    ['past the outer left and top edges', { x: -300, y: -900 }, { x: 0, y: -200 }],
  ])('a window %s', (_, target, expected) => {
    expect(clampPosition(target, monitorBounds(pair), window)).toEqual(expected)
  })

  it('keeps a window larger than the bounds on their top-left corner', () => {
    expect(clampPosition({ x: 50, y: 50 }, { left: 0, top: 0, right: 100, bottom: 40 }, window)).toEqual({ x: 0, y: 0 })
  })
})
