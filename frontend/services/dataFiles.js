// The front end's two files live in "vyn_data" under the application-data folder; the permission
// set allows exactly that folder and the two files.
import { exists, mkdir, writeTextFile } from '../shell/fs.js'
import { BaseDirectory } from '../shell/path.js'

export const IN_APP_DATA = Object.freeze({ baseDir: BaseDirectory.AppData })
export const DATA_DIR = 'vyn_data'
export const ACCOUNTS_FILE = `${DATA_DIR}/accounts.json`
export const DOWNLOAD_CONFIG_FILE = `${DATA_DIR}/download_config.json`

export async function makeDataDir() {
  if (!(await exists(DATA_DIR, IN_APP_DATA))) await mkdir(DATA_DIR, { ...IN_APP_DATA, recursive: true })
}

// Two-space indentation, no final newline. The native side writes a temporary file and renames it.
export function writeJsonFile(path, value) {
  return writeTextFile(path, JSON.stringify(value, null, 2), IN_APP_DATA)
}

// The parser's own message may quote the file's text, tokens included: it never reaches a log line.
// A byte-order mark in front, as some editors save, is not part of the JSON.
export function parseJson(text) {
  try {
    return JSON.parse(text.replace(/^\uFEFF/, ''))
  } catch {
    throw new SyntaxError('not valid JSON')
  }
}

// A read that failed because the file is not there (it may have been set aside since it was
// checked): the same as no file, not damage.
export const isMissingFile = (error) => /not found|does not exist|No such file/.test(reasonOf(error))

// The message of an error, or the error itself as text (native failures are plain strings).
export function reasonOf(error) {
  return error?.message ?? String(error)
}
