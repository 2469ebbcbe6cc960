// Text files. A path is absolute, or relative to `baseDir` when one is given.
import { invoke } from './bridge.js'

export function exists(path, options = {}) {
  return invoke('plugin:fs|exists', { path, options })
}

export function mkdir(path, options = {}) {
  return invoke('plugin:fs|mkdir', { path, options })
}

export function readTextFile(path, options = {}) {
  return invoke('plugin:fs|read_text_file', { path, options })
}

// The native side writes a temporary file beside the target and renames it over.
export function writeTextFile(path, contents, options = {}) {
  return invoke('plugin:fs|write_text_file', { path, contents, options })
}

// Moves the file or folder beside itself as "<path>.damaged-<time>", never over another one, and
// answers the copy's absolute path.
export function setAside(path, options = {}) {
  return invoke('plugin:fs|set_aside', { path, options })
}
