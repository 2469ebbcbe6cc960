// Web, mail and telephone addresses in the desktop's own handler; files in the file manager.
import { invoke } from './bridge.js'

export function openUrl(url) {
  return invoke('plugin:opener|open_url', { url })
}

export function revealItemInDir(path) {
  return invoke('plugin:opener|reveal_item_in_dir', { path })
}
