// The real application: started by WebKitWebDriver or directly, its bridge, its output, screenshots.
import { spawn } from 'node:child_process'
import fs from 'node:fs'
import path from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { fileURLToPath } from 'node:url'
import { newSession } from './webdriver.js'
import { clientNamed, screenshotWindow } from './x11.js'

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..')

export const appBinary = process.env.QUILLORA_APP ?? path.join(repo, 'build/quillora')
export const outputDir = process.env.QUILLORA_E2E_OUTPUT ?? path.join(repo, 'test-output/e2e')
const scratch = process.env.QUILLORA_E2E_TMP
const driverUrl = process.env.WEBDRIVER_URL

// The application's data folder inside this run's fresh XDG_DATA_HOME.
export const appDataDir = path.join(process.env.XDG_DATA_HOME ?? '', 'com.quillora.desktop')

export async function waitUntil(check, timeoutMs, pauseMs = 50) {
  const end = Date.now() + timeoutMs
  for (;;) {
    if (await check()) return true
    if (Date.now() > end) return false
    await sleep(pauseMs)
  }
}

function requireDesktop() {
  if (!driverUrl || !scratch) throw new Error('run the end-to-end suites through tests/e2e/run')
}

function logFiles(name) {
  const logs = path.join(outputDir, 'logs')
  fs.mkdirSync(logs, { recursive: true })
  return { stdout: path.join(logs, `${name}.stdout`), stderr: path.join(logs, `${name}.stderr`) }
}

function shellQuote(text) {
  return `'${text.replaceAll("'", `'\\''`)}'`
}

// One running program, known by its PID.
class AppProcess {
  constructor(pid, files) {
    this.pid = pid
    this.files = files
  }

  stdout() {
    return fs.readFileSync(this.files.stdout, 'utf8')
  }

  stderr() {
    return fs.readFileSync(this.files.stderr, 'utf8')
  }

  isRunning() {
    try {
      return fs.readFileSync(`/proc/${this.pid}/stat`, 'utf8').split(') ')[1][0] !== 'Z'
    } catch {
      return false
    }
  }

  waitForOutput(text, timeoutMs = 10000) {
    return waitUntil(() => this.stdout().includes(text), timeoutMs)
  }

  // Asks politely first; the next test must never meet this instance.
  async end(graceMs = 5000) {
    if (await waitUntil(() => !this.isRunning(), graceMs)) return
    for (const signal of ['SIGTERM', 'SIGKILL']) {
      try {
        process.kill(this.pid, signal)
      } catch {
        return
      }
      if (await waitUntil(() => !this.isRunning(), 5000)) return
    }
  }
}

const BRIDGE_CALL = `
  const [message, done] = arguments
  window.webkit.messageHandlers.ipc.postMessage(message).then(
    (value) => done({ ok: true, value }),
    (failure) => done({ ok: false, error: failure instanceof Error ? failure.message : String(failure) }))`

// The application driven through WebDriver: its main window is the session's browsing context.
export class DrivenApp extends AppProcess {
  constructor(session, pid, files) {
    super(pid, files)
    this.session = session
  }

  // Posts a raw message to the bridge: {ok: true, value} with the reply's JSON text, or {ok: false, error}.
  post(message) {
    return this.session.executeAsync(BRIDGE_CALL, [message])
  }

  invoke(cmd, args = {}) {
    return this.post(JSON.stringify({ cmd, args }))
  }

  // Saves what window "main" shows, after two frames so the picture is current; a page whose frames
  // are held back (a window the desktop counts as not seen) is taken after a second as it stands.
  // The picture comes from the window itself, not the driver: without accelerated compositing the
  // driver waits for a frame that an idle page never sends.
  async screenshot(name) {
    await this.session.executeAsync(
      'const done = arguments[0]; setTimeout(done, 1000); requestAnimationFrame(() => requestAnimationFrame(() => done()))')
    const main = clientNamed('Quillora')
    if (!main?.mapped) {
      console.error(`e2e: no screenshot ${name}: window "main" is not mapped`)
      return null
    }
    return screenshotWindow(main, path.join(outputDir, `${name}.png`))
  }

  async stop() {
    await this.session.delete().catch(() => {})
    await this.end()
  }
}

// WebKitWebDriver starts the binary itself: a small wrapper keeps the PID and the output, and
// sets the program's own environment.
function writeWrapper(name, binary, files, env) {
  const wrapper = path.join(scratch, `${name}.sh`)
  const pidFile = path.join(scratch, `${name}.pid`)
  fs.writeFileSync(wrapper, [
    '#!/bin/sh',
    `echo $$ > ${shellQuote(pidFile)}`,
    ...Object.entries(env).map(([key, value]) => `export ${key}=${shellQuote(value)}`),
    `exec ${shellQuote(binary)} "$@" > ${shellQuote(files.stdout)} 2> ${shellQuote(files.stderr)}`,
    '',
  ].join('\n'), { mode: 0o755 })
  return { wrapper, pidFile }
}

// Any program whose main view WebDriver can drive; the session's first page must have loaded.
// `env` is added to the program's environment; `driver` is the WebKitWebDriver of another desktop
// than the run's own, when given.
export async function startDriven(name, binary, args, { env = {}, driver = driverUrl } = {}) {
  requireDesktop()
  const files = logFiles(name)
  const { wrapper, pidFile } = writeWrapper(name, binary, files, env)
  const readPid = () => Number(fs.readFileSync(pidFile, 'utf8'))
  let session
  try {
    session = await newSession(driver, {
      'webkitgtk:browserOptions': { binary: wrapper, args },
    })
  } catch (failure) {
    if (fs.existsSync(pidFile)) await new AppProcess(readPid(), files).end(0)
    const stderr = fs.existsSync(files.stderr) ? fs.readFileSync(files.stderr, 'utf8') : ''
    throw new Error(`${failure.message}\napplication stderr:\n${stderr}`)
  }
  const app = new DrivenApp(session, readPid(), files)
  await session.setTimeouts({ script: 60000 })
  await session.executeAsync(`
    const done = arguments[0]
    if (document.readyState === 'complete') done()
    else window.addEventListener('load', () => done(), { once: true })`)
  return app
}

// A program started directly on the desktop, its output kept under the test output's logs/.
export function launch(name, binary, args = [], env = {}) {
  requireDesktop()
  const files = logFiles(name)
  const stdout = fs.openSync(files.stdout, 'w')
  const stderr = fs.openSync(files.stderr, 'w')
  const child = spawn(binary, args, { env: { ...process.env, ...env }, stdio: ['ignore', stdout, stderr] })
  fs.closeSync(stdout)
  fs.closeSync(stderr)
  return new AppProcess(child.pid, files)
}

export function startApp(name, extraArgs = [], env = {}) {
  return startDriven(name, appBinary, ['--automation', ...extraArgs], { env })
}

// The application started directly, as a person or the desktop would start it.
export function launchApp(name, args = [], env = {}) {
  return launch(name, appBinary, args, env)
}
