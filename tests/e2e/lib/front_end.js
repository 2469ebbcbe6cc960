// The front end's own modules, run here with their bridge calls posted from a real page, so the
// native side sees exactly what that page would send, from that page's window.
import { register } from 'node:module'
import { setTransport } from '../../../frontend/shell/bridge.js'
import { APP_EVENT } from '../../../frontend/shell/event.js'
import { waitUntil } from './app.js'

register('./frontend_alias.js', import.meta.url)

// The helpers keep their saved place in the page's storage; here a map stands in for it.
globalThis.localStorage ??= {
  items: new Map(),
  getItem(key) { return this.items.has(key) ? this.items.get(key) : null },
  setItem(key, value) { this.items.set(key, String(value)) },
  removeItem(key) { this.items.delete(key) },
}

export function postFromPage(app) {
  setTransport(async (message) => {
    const answer = await app.post(message)
    if (!answer.ok) throw answer.error
    return answer.value
  })
}

export const FLOAT_PAGE = (hash) => hash === '#/float'
export const MAIN_PAGE = (hash) => hash !== '#/float'

// Makes the window whose page's location hash passes `test` the one WebDriver scripts run in.
export async function usePage(app, test, timeoutMs = 10000) {
  let found = null
  await waitUntil(async () => {
    for (const handle of await app.session.send('GET', '/window/handles')) {
      await app.session.send('POST', '/window', { handle })
      if (test(await app.session.execute('return location.hash'))) {
        found = handle
        return true
      }
    }
    return false
  }, timeoutMs, 200)
  if (!found) throw new Error('no such page')
  return found
}

// Application events reach the page as DOM events; here they are gathered in the page and played
// into a `window` of this process, where the modules' listeners wait. Answers the function that stops.
export async function relayEvents(app, everyMs = 100) {
  if (!globalThis.window) {
    const target = new EventTarget()
    globalThis.window = globalThis
    globalThis.addEventListener = target.addEventListener.bind(target)
    globalThis.removeEventListener = target.removeEventListener.bind(target)
    globalThis.dispatchEvent = target.dispatchEvent.bind(target)
  }
  await app.session.execute(`
    window.__relayed = []
    window.addEventListener(arguments[0], (event) => window.__relayed.push(event.detail))`, [APP_EVENT])
  let running = true
  const loop = (async () => {
    while (running) {
      const details = await app.session.execute('return window.__relayed.splice(0)').catch(() => [])
      for (const detail of details) window.dispatchEvent(new CustomEvent(APP_EVENT, { detail }))
      await new Promise((resolve) => setTimeout(resolve, everyMs))
    }
  })()
  return async () => {
    running = false
    await loop
  }
}
