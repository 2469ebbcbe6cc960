// The native side as the front-end services meet it, behind the bridge transport: the fs facility
// on the two data files (with the permission set's scope), the path and dialog facilities, and the
// token cipher. Every answer arrives on a later task, so overlapping file cycles really interleave.
import { setTransport } from '@/shell/bridge.js'

const ALLOWED_PATHS = ['vyn_data', 'vyn_data/accounts.json', 'vyn_data/download_config.json']

export const APP_DATA_DIR = '/home/seller/.local/share/com.quillora.desktop'
export const DOWNLOAD_DIR = '/home/seller/Downloads'

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0))

export function installFakeNative() {
  const native = {
    files: new Map(),
    folders: new Set(),
    writes: [],
    calls: [],
    failures: new Map(),
    dialogAnswer: null,
    sealed: new Map(),
    // The next `times` calls of `cmd` fail with the plain text.
    fail(cmd, text, times = Infinity) {
      native.failures.set(cmd, { text, times })
    },
    file(name) {
      return native.files.get(`vyn_data/${name}`)
    },
    json(name) {
      return JSON.parse(native.file(name))
    },
    putFile(name, text) {
      native.folders.add('vyn_data')
      native.files.set(`vyn_data/${name}`, text)
    },
  }

  const inScope = ({ path, options }) => {
    if (options?.baseDir !== 'AppData' || !ALLOWED_PATHS.includes(path)) throw `fs: ${path} is not allowed`
    return path
  }

  let sealings = 0
  const handlers = {
    'plugin:fs|exists': (args) => native.files.has(inScope(args)) || native.folders.has(inScope(args)),
    'plugin:fs|mkdir': (args) => {
      native.folders.add(inScope(args))
      return null
    },
    'plugin:fs|read_text_file': (args) => {
      if (native.folders.has(inScope(args))) throw 'failed to read file: Is a directory'
      const text = native.files.get(inScope(args))
      if (text === undefined) throw 'failed to open file: No such file or directory'
      return text
    },
    'plugin:fs|write_text_file': (args) => {
      const path = inScope(args)
      if (!native.folders.has('vyn_data')) throw 'failed to write file: No such file or directory'
      native.files.set(path, args.contents)
      native.writes.push(path)
      return null
    },
    // As the native side names the copy: beside the file, never over another one.
    'plugin:fs|set_aside': (args) => {
      const path = inScope(args)
      const stamp = new Date().toISOString().replace(/\D/g, '').slice(0, 14)
      let copy = `${path}.damaged-${stamp.slice(0, 8)}-${stamp.slice(8)}`
      for (let n = 2; native.files.has(copy) || native.folders.has(copy); n++) copy = `${copy.replace(/-\d+$/, '')}-${n}`
      if (native.folders.delete(path)) native.folders.add(copy)
      else if (native.files.has(path)) {
        native.files.set(copy, native.files.get(path))
        native.files.delete(path)
      } else throw 'failed to set file aside: No such file or directory'
      native.writes.push(copy)
      return `${APP_DATA_DIR}/${copy}`
    },
    'plugin:path|resolve_directory': ({ directory }) => (directory === 'AppData' ? APP_DATA_DIR : DOWNLOAD_DIR),
    'plugin:dialog|open': () => native.dialogAnswer,
    encrypt_text: ({ key, plaintext }) => {
      const ciphertext = `sealed-${++sealings}`
      native.sealed.set(ciphertext, { key, plaintext })
      return { success: true, data: ciphertext, error: null }
    },
    decrypt_text: ({ key, ciphertext }) => {
      const found = native.sealed.get(ciphertext)
      if (found && found.key === key) return { success: true, data: found.plaintext, error: null }
      return { success: false, data: '', error: '解密失败: authentication failed' }
    },
  }

  // Further commands, for suites that meet more of the native side.
  native.handle = (cmd, handler) => {
    handlers[cmd] = handler
  }
  native.transport = async (message) => {
    const { cmd, args } = JSON.parse(message)
    native.calls.push({ cmd, args })
    await nextTask()
    const failure = native.failures.get(cmd)
    if (failure && failure.times-- > 0) throw failure.text
    if (!handlers[cmd]) throw `command ${cmd} not found`
    return JSON.stringify(await handlers[cmd](args))
  }
  setTransport(native.transport)
  return native
}

export function removeFakeNative() {
  setTransport(null)
}
