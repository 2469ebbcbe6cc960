// Hostile messages posted to the real bridge: each is refused with a clear text or answered, and
// the application keeps answering afterwards.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { appDataDir, startApp } from './lib/app.js'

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
