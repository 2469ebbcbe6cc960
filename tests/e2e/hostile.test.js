// Hostile messages posted to the real bridge: each is refused with a clear text or answered, and
// the application keeps answering afterwards.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { appDataDir, startApp, waitUntil } from './lib/app.js'

const GREETING = JSON.stringify("Hello, Ann! You've been greeted from the native side!")

let app

before(async () => {
  app = await startApp('hostile')
})

after(async () => {
  await app?.stop()
})

// The message is made inside the page, so megabytes never travel through WebDriver.
const POST_MADE_IN_PAGE = `
  const [shape, done] = arguments
  const greet = (extra) => '{"cmd":"greet","args":{"name":"Ann"' + extra + '}}'
  const keys = (count) => Array.from({ length: count }, (_, i) => ',"k' + i + '":' + i).join('')
  const made = {
    deep: () => greet(',"d":' + '['.repeat(100000) + ']'.repeat(100000)),
    manyKeys: () => greet(keys(200000)),
    oversized: () => greet(',"pad":"' + 'a'.repeat(65 << 20) + '"'),
  }[shape]()
  window.webkit.messageHandlers.ipc.postMessage(made).then(
    (value) => done({ ok: true, value }),
    (failure) => done({ ok: false, error: failure instanceof Error ? failure.message : String(failure) }))`

test('hostile messages are refused or answered, and the application still answers', async () => {
  const cases = [
    ['deep', { ok: false, error: 'invalid message: nested deeper than 256 levels' }],
    ['manyKeys', { ok: true, value: GREETING }],
    ['oversized', { ok: false, error: 'invalid message: larger than 64 MiB' }],
  ]
  for (const [shape, answer] of cases) {
    assert.deepEqual(await app.session.executeAsync(POST_MADE_IN_PAGE, [shape]), answer, shape)
    assert.ok(app.isRunning(), `the application ended after ${shape}`)
    assert.deepEqual(await app.invoke('greet', { name: 'Ann' }), { ok: true, value: GREETING }, `after ${shape}`)
  }
})

test('reading the data folder as a text file is an error, not an empty text', async () => {
  fs.mkdirSync(path.join(appDataDir, 'vyn_data'), { recursive: true })
  const read = await app.invoke('plugin:fs|read_text_file', { path: 'vyn_data', options: { baseDir: 'AppData' } })
  assert.deepEqual(read, { ok: false, error: 'failed to read file: Is a directory' })
  assert.deepEqual(await app.invoke('greet', { name: 'Ann' }), { ok: true, value: GREETING })
})

// Answers the bridge call, or null when none came within a generous bound.
async function answerWithin(cmd, args, boundMs = 20000) {
  let timer
  return Promise.race([
    app.invoke(cmd, args),
    new Promise((resolve) => { timer = setTimeout(resolve, boundMs, null) }),
  ]).finally(() => clearTimeout(timer))
}

test('a FIFO as accounts.json is refused as no regular file, and the application keeps answering', async () => {
  const dataDir = path.join(appDataDir, 'vyn_data')
  fs.mkdirSync(dataDir, { recursive: true })
  const accounts = path.join(dataDir, 'accounts.json')
  fs.rmSync(accounts, { force: true })
  execFileSync('mkfifo', [accounts])
  try {
    assert.deepEqual(await answerWithin('plugin:fs|read_text_file', { path: 'vyn_data/accounts.json', options: { baseDir: 'AppData' } }),
      { ok: false, error: 'failed to read file: not a regular file' })
    // The account page reads the file as it starts, and sets what it cannot read aside. A call
    // made before the old page has gone would be ended by its unloading: the new one is waited for.
    await app.session.execute('window.reloading = true; location.reload()')
    const reloaded = () => app.session.execute("return document.readyState === 'complete' && !window.reloading").catch(() => false)
    assert.ok(await waitUntil(reloaded, 20000), 'the page did not load again')
    assert.deepEqual(await answerWithin('greet', { name: 'Ann' }), { ok: true, value: GREETING })
  } finally {
    fs.rmSync(accounts, { force: true })
  }
})

test('windows of absurd sizes and places are cut to what the screen holds, and the application keeps answering', async () => {
  const screen = { width: 2880, height: 1600 }
  const cases = [
    ['wide', { width: 1e9, height: 1e9 }],
    ['far', { width: 200, height: 100, x: 1e9, y: -1e9 }],
    ['tiny', { width: 1e-9, height: 5e-324 }],
  ]
  for (const [label, options] of cases) {
    const made = await answerWithin('plugin:webview|create_webview_window', { options: { label, url: '/#/float', title: label, ...options } })
    assert.deepEqual(made, { ok: true, value: 'null' }, label)
    assert.deepEqual(await answerWithin('greet', { name: 'Ann' }), { ok: true, value: GREETING }, `after ${label}`)
    const size = JSON.parse((await answerWithin('plugin:window|outer_size', { label })).value)
    assert.ok(size.width >= 1 && size.width <= screen.width + 100 && size.height >= 1 && size.height <= screen.height + 100,
      `${label}: ${JSON.stringify(size)}`)
  }
  for (const value of [{ width: 1e12, height: 1e12 }, { width: -5, height: 0 }]) {
    await answerWithin('plugin:window|set_size', { label: 'wide', value })
    assert.deepEqual(await answerWithin('greet', { name: 'Ann' }), { ok: true, value: GREETING }, JSON.stringify(value))
  }
  await answerWithin('plugin:window|set_position', { label: 'far', value: { x: -1e15, y: 1e15 } })
  await answerWithin('update_float_position', { x: 1e300, y: -1e300 })
  assert.deepEqual(await answerWithin('greet', { name: 'Ann' }), { ok: true, value: GREETING })
  assert.ok(app.isRunning())
})
