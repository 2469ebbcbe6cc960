// The shell of the real application: start-up, the embedded page, the bridge, its limits.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import fs from 'node:fs'
import http from 'node:http'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { appDataDir, startApp } from './lib/app.js'
import { clientNamed } from './lib/x11.js'

const GREETING = "Hello, Ann! You've been greeted from the native side!"

let app

before(async () => {
  app = await startApp('shell')
})

after(async () => {
  await app?.stop()
})

function pngSize(file) {
  const bytes = fs.readFileSync(file)
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG')
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) }
}

test('the setup hook sizes window "main" for a large screen and centres it', async () => {
  const lines = app.stdout().split('\n')
  const width = lines.indexOf('🖥️ 屏幕宽度: 2880px (阈值: 1500px)')
  assert.ok(width >= 0, `no width line in:\n${app.stdout()}`)
  assert.equal(lines[width + 1], '💻 大屏幕模式: 固定1500px宽度')
  assert.ok(!lines.includes('📱 小屏幕模式: 最大化窗口'))

  const rect = await app.session.windowRect()
  assert.deepEqual({ width: rect.width, height: rect.height }, { width: 1500, height: 800 })
  assert.ok(Math.abs(rect.x + rect.width / 2 - 1440) <= 2 && Math.abs(rect.y + rect.height / 2 - 800) <= 30,
    `not centred: ${JSON.stringify(rect)}`)
})

test('window "main" shows the page from the embedded assets, with the root component mounted', async () => {
  assert.equal(await app.session.title(), 'Quillora')
  const page = await app.session.execute(`return {
    href: location.href,
    app: !!document.querySelector('#app'),
    root: !!document.querySelector('#app > .vyn-box'),
  }`)
  assert.ok(page.href.startsWith('quillora-app://localhost/'), page.href)
  assert.deepEqual({ app: page.app, root: page.root }, { app: true, root: true })
})

test('greet and the app facility answer through the real bridge', async () => {
  assert.deepEqual(await app.invoke('greet', { name: 'Ann' }), { ok: true, value: JSON.stringify(GREETING) })
  assert.deepEqual(await app.invoke('plugin:app|version'), { ok: true, value: '"0.1.1"' })
  assert.deepEqual(await app.invoke('plugin:app|identifier'), { ok: true, value: '"com.quillora.desktop"' })
  assert.deepEqual(await app.invoke('plugin:path|resolve_directory', { directory: 'AppData' }),
    { ok: true, value: JSON.stringify(appDataDir) })
})

test('an event emitted from the page reaches the page', async () => {
  const payload = { text: 'héllo "quoted" </script>', list: [1, 2.5, null], nested: { yes: true } }
  const received = await app.session.executeAsync(`
    const [payload, done] = arguments
    const ipc = (cmd, args) => window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args }))
    const timer = setTimeout(() => done({ timedOut: true }), 5000)
    window.addEventListener('quillora-app-event', (event) => {
      if (event.detail.event !== 'e2e-ping') return
      clearTimeout(timer)
      done(event.detail)
    })
    ipc('plugin:event|listen', { event: 'e2e-ping' })
      .then(() => ipc('plugin:event|emit', { event: 'e2e-ping', payload }))
      .catch((failure) => done({ failed: failure.message }))`, [payload])
  assert.deepEqual(received, { event: 'e2e-ping', payload })
})

describe('file access', () => {
  const inAppData = (file) => ({ path: file, options: { baseDir: 'AppData' } })
  const accounts = path.join(appDataDir, 'vyn_data/accounts.json')

  test('is refused outside the allowed paths, and nothing is written there', async () => {
    const refusals = [
      ['read_text_file', inAppData('vyn_data/other.json')],
      ['read_text_file', { path: '/etc/passwd' }],
      ['read_text_file', inAppData('vyn_data/../../../../../../etc/passwd')],
      ['read_text_file', inAppData('vyn_data/accounts.json/../other.json')],
      ['write_text_file', { ...inAppData('vyn_data/other.json'), contents: 'x' }],
      ['write_text_file', { path: path.join(appDataDir, 'escaped.json'), contents: 'x' }],
    ]
    for (const [op, args] of refusals) {
      assert.deepEqual(await app.invoke(`plugin:fs|${op}`, args),
        { ok: false, error: `fs.${op} not allowed on this path` }, `${op} ${JSON.stringify(args)}`)
    }
    assert.ok(!fs.existsSync(path.join(appDataDir, 'vyn_data/other.json')))
    assert.ok(!fs.existsSync(path.join(appDataDir, 'escaped.json')))
  })

  test('is allowed on the accounts file: missing at first, then written and read back', async () => {
    // The suites share one desktop and data folder; an earlier suite may have left the file.
    fs.rmSync(accounts, { force: true })
    assert.deepEqual(await app.invoke('plugin:fs|mkdir', { path: 'vyn_data', options: { baseDir: 'AppData', recursive: true } }),
      { ok: true, value: 'null' })
    const missing = await app.invoke('plugin:fs|read_text_file', inAppData('vyn_data/accounts.json'))
    assert.equal(missing.ok, false)
    assert.doesNotMatch(missing.error, /not allowed/)

    const contents = JSON.stringify([{ name: '店铺 A', token: 'sealed' }])
    assert.deepEqual(await app.invoke('plugin:fs|write_text_file', { ...inAppData('vyn_data/accounts.json'), contents }),
      { ok: true, value: 'null' })
    assert.equal(fs.readFileSync(accounts, 'utf8'), contents)
    assert.deepEqual(await app.invoke('plugin:fs|read_text_file', { path: accounts }),
      { ok: true, value: JSON.stringify(contents) })
    assert.deepEqual(await app.invoke('plugin:fs|exists', inAppData('vyn_data/accounts.json')), { ok: true, value: 'true' })
  })
})

test('bad messages get a clear refusal and the application keeps working', async () => {
  const cases = [
    ['not json', 'invalid message: expected the JSON text of {cmd, args}'],
    [JSON.stringify({ cmd: 5 }), 'invalid message: expected the JSON text of {cmd, args}'],
    [JSON.stringify([]), 'invalid message: expected the JSON text of {cmd, args}'],
    [{ cmd: 'greet' }, 'invalid message: expected the JSON text of {cmd, args}'],
    [JSON.stringify({ cmd: 'greet', args: [1] }), 'invalid message: args of greet must be an object'],
    [JSON.stringify({ cmd: 'no_such_command' }), 'command no_such_command not found'],
    [JSON.stringify({ cmd: 'greet', args: {} }),
      'invalid args `name` for command `greet`: command greet missing required key name'],
    [JSON.stringify({ cmd: 'greet', args: { name: 5 } }),
      'invalid args `name` for command `greet`: invalid type: number, expected a string'],
    [JSON.stringify({ cmd: 'plugin:nope|anything' }), 'nope.anything not allowed'],
  ]
  for (const [message, error] of cases) {
    assert.deepEqual(await app.post(message), { ok: false, error }, JSON.stringify(message))
  }
  assert.ok(app.isRunning())
  assert.deepEqual(await app.invoke('greet', { name: 'Ann' }), { ok: true, value: JSON.stringify(GREETING) })
})

test('a frame from another origin gets no application commands', async () => {
  const frame = `<script>
    window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd: 'greet', args: { name: 'frame' } }))
      .then((reply) => parent.postMessage('answered ' + reply, '*'), (e) => parent.postMessage('refused ' + e.message, '*'))
  </script>`
  const server = http.createServer((request, response) => {
    response.setHeader('content-type', 'text/html')
    response.end(frame)
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  try {
    const outcome = await app.session.executeAsync(`
      const [url, done] = arguments
      document.addEventListener('securitypolicyviolation', () => done('blocked'), { once: true })
      window.addEventListener('message', (event) => done(event.data), { once: true })
      const frame = document.createElement('iframe')
      frame.src = url
      document.body.appendChild(frame)
      setTimeout(() => done('no answer'), 5000)`, [`http://127.0.0.1:${server.address().port}/`])
    assert.ok(outcome === 'blocked' || outcome.startsWith('refused '), outcome)
  } finally {
    server.close()
  }
})

test('a right click opens no context menu', async () => {
  const dispatched = await app.session.execute(`
    const target = document.elementFromPoint(innerWidth / 2, innerHeight / 2)
    return target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 }))`)
  assert.equal(dispatched, false, 'the synthetic contextmenu event was not cancelled')

  await app.session.execute(`
    window.__contextMenus = []
    window.addEventListener('contextmenu', (event) => window.__contextMenus.push(event.defaultPrevented))`)
  await app.session.click(await app.session.findElement('.vyn-box'), 2)
  assert.deepEqual(await app.session.execute('return window.__contextMenus'), [true])
  await app.screenshot('shell-after-right-click')
  assert.deepEqual(await app.invoke('greet', { name: 'Ann' }), { ok: true, value: JSON.stringify(GREETING) })
})

test('a screenshot of window "main" is saved', async () => {
  const file = await app.screenshot('shell-main-window')
  assert.deepEqual(pngSize(file), { width: 1500, height: 800 })
})

test('window "main" carries the 16 x 16 default icon', () => {
  const main = clientNamed('Quillora')
  assert.ok(main, 'window "main" is managed')
  const icon = execFileSync('xprop', ['-id', main.id, '_NET_WM_ICON'], { encoding: 'utf8' })
  assert.match(icon, /_NET_WM_ICON\(CARDINAL\) = \s*Icon \(16 x 16\)/)
})
