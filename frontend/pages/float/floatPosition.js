// Where the float window may sit and where it starts: the stored place, valid for 720 hours, and
// the area covered by all monitors. Everything here is physical pixels.
export const DEFAULT_POSITION = Object.freeze({ x: 500, y: 100 })
export const POSITION_LIFETIME_MS = 720 * 60 * 60 * 1000

// The stored text read back: { position, outcome } with outcome "valid", "absent", "expired" or
// "unreadable"; every outcome but "valid" answers the default place.
export function readStoredPosition(text, now) {
  if (text === null || text === undefined) return { position: { ...DEFAULT_POSITION }, outcome: 'absent' }
  let stored
  try {
    stored = JSON.parse(text)
  } catch {
    return { position: { ...DEFAULT_POSITION }, outcome: 'unreadable' }
  }
  if (stored === null || typeof stored !== 'object') return { position: { ...DEFAULT_POSITION }, outcome: 'unreadable' }
  const { x, y, timestamp } = stored
  const valid = typeof x === 'number' && typeof y === 'number' && Boolean(timestamp) &&
    now < Number(timestamp) + POSITION_LIFETIME_MS
  if (!valid) return { position: { ...DEFAULT_POSITION }, outcome: 'expired' }
  return { position: { x: Math.round(x), y: Math.round(y) }, outcome: 'valid' }
}

export function storedPositionText({ x, y }, now) {
  return JSON.stringify({ x: Math.round(x), y: Math.round(y), timestamp: now })
}

// The rectangle spanned by the monitors ({ position, size } each), or null when the list gives none.
export function monitorBounds(monitors) {
  if (!Array.isArray(monitors) || monitors.length === 0) return null
  const bounds = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity }
  for (const { position, size } of monitors) {
    bounds.left = Math.min(bounds.left, position.x)
    bounds.top = Math.min(bounds.top, position.y)
    bounds.right = Math.max(bounds.right, position.x + size.width)
    bounds.bottom = Math.max(bounds.bottom, position.y + size.height)
  }
  return Object.values(bounds).every(Number.isFinite) ? bounds : null
}

export function screenBounds(screen) {
  return { left: 0, top: 0, right: screen.width, bottom: screen.height }
}

// The window's top-left corner kept inside the bounds, rounded. A window larger than the bounds
// keeps its left or top edge on them.
export function clampPosition({ x, y }, bounds, size) {
  const clamp = (value, low, high) => Math.max(low, Math.min(value, high))
  return {
    x: Math.round(clamp(x, bounds.left, bounds.right - size.width)),
    y: Math.round(clamp(y, bounds.top, bounds.bottom - size.height)),
  }
}
