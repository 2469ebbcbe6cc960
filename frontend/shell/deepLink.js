// The application's URL scheme: registration with the desktop, the links of the first launch, and
// a notice with the list of links each time the desktop hands over more.
import { listen } from './event.js'
import { invoke } from './bridge.js'

export const OPEN_URL_EVENT = 'deep-link://new-url'

export function register(scheme) {
  return invoke('plugin:deep-link|register', { protocol: scheme })
}

export function getCurrent() {
  return invoke('plugin:deep-link|get_current')
}

// Resolves to the unlisten function.
export function onOpenUrl(handler) {
  return listen(OPEN_URL_EVENT, (event) => handler(event.payload))
}
