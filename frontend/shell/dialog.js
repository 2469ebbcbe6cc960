import { invoke } from './bridge.js'

// The native picker: `{ directory, multiple, title, defaultPath }` gives a path, or null when cancelled.
export function open(options = {}) {
  return invoke('plugin:dialog|open', { options })
}
