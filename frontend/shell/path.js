import { invoke } from './bridge.js'

export const BaseDirectory = Object.freeze({ AppData: 'AppData', Download: 'Download' })

export function appDataDir() {
  return invoke('plugin:path|resolve_directory', { directory: BaseDirectory.AppData })
}

export function downloadDir() {
  return invoke('plugin:path|resolve_directory', { directory: BaseDirectory.Download })
}

export function join(...paths) {
  return invoke('plugin:path|join', { paths })
}
