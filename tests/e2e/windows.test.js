// Windows, the float window, second launches, deep links and the desktop's handlers, in the real
// application on a desktop with a window manager (keep-above) and a compositor (transparency).
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { openFloatBall, openMainWindow, setWindowSize } from '../../frontend/services/windowHelpers.js'
import { launchApp, outputDir, startApp, waitUntil } from './lib/app.js'
import { FLOAT_PAGE, MAIN_PAGE, postFromPage, usePage } from './lib/front_end.js'
import { clientNamed, clientWindows, minimize, screenColours, screenshotRoot } from './lib/x11.js'

const FIRST_LAUNCH_LINK = 'quillora://first-launch?token=t1'
const FLOAT_TITLE = '悬浮球'
const NEW_INSTANCE_LINE = '收到新实例请求，聚焦现有窗口'
const LINK_LINE = '单实例插件收到协议链接: '

const dataHome = process.env.XDG_DATA_HOME
const browserLog = path.join(process.env.QUILLORA_E2E_TMP ?? '', 'browser.log')
const browserFds = path.join(process.env.QUILLORA_E2E_TMP ?? '', 'browser.fds')

let app
let logged

// Stands in for the desktop's browser and mail program: writes down each address it is given.
function installFakeBrowser() {
  const script = path.join(process.env.QUILLORA_E2E_TMP, 'fake-browser')
  // ls lists its own descriptors: the three standard ones, and 3 for the listing itself.
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${browserLog}'\nexec ls /proc/self/fd >> '${browserFds}'\n`,
    { mode: 0o755 })
  const applications = path.join(dataHome, 'applications')
  fs.mkdirSync(applications, { recursive: true })
  fs.writeFileSync(path.join(applications, 'fake-browser.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Fake browser', `Exec=${script} %u`,
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;', '',
  ].join('\n'))
  for (const scheme of ['http', 'https', 'mailto']) {
    execFileSync('xdg-mime', ['default', 'fake-browser.desktop', `x-scheme-handler/${scheme}`])
  }
}

const browsed = () => (fs.existsSync(browserLog) ? fs.readFileSync(browserLog, 'utf8').split('\n').filter(Boolean) : [])

const bridge = async (cmd, args) => {
  const answer = await app.invoke(cmd, args)
  return answer.ok ? JSON.parse(answer.value) : { refused: answer.error }
}

const floatWindow = () => clientNamed(FLOAT_TITLE)
const mainWindow = () => clientNamed('Quillora')

async function settled(check, what, timeoutMs = 5000) {
  assert.ok(await waitUntil(check, timeoutMs), what)
}

before(async () => {
  installFakeBrowser()
  app = await startApp('windows', [FIRST_LAUNCH_LINK])
  postFromPage(app)
  logged = []
  for (const level of ['warn', 'error']) console[level] = (...args) => logged.push([level, ...args.map(String)])
})

after(async () => {
  await app?.stop()
})

// At start-up the main page opens the float window with the helper's options; the float page then
// sizes it collapsed and puts it at its default place, as nothing was saved yet.
const FLOAT_PLACE = { x: 500, y: 100, width: 170, height: 50 }

test('at start-up the float window opens with its options, transparent and on top, and its page places it', async () => {
  await settled(() => floatWindow()?.mapped, 'the float window is not shown')
  await usePage(app, FLOAT_PAGE)
  assert.equal(await app.session.execute('return location.href'), 'quillora-app://localhost/#/float')
  await usePage(app, MAIN_PAGE)
  await settled(() => {
    const x = floatWindow()
    return JSON.stringify({ x: x.x, y: x.y, width: x.width, height: x.height }) === JSON.stringify(FLOAT_PLACE)
  }, `the float window is not at ${JSON.stringify(FLOAT_PLACE)}: ${JSON.stringify(floatWindow())}`)

  const x = floatWindow()
  assert.equal(x.depth, 32, 'no RGBA visual: the window cannot be transparent')
  assert.equal(x.frame, '0, 0, 0, 0', 'the float window has a frame')
  for (const state of ['_NET_WM_STATE_ABOVE', '_NET_WM_STATE_SKIP_TASKBAR']) assert.ok(x.state.includes(state), state)

  const asked = async (op) => bridge(`plugin:window|${op}`, { label: 'float' })
  assert.deepEqual(await asked('outer_position'), { x: FLOAT_PLACE.x, y: FLOAT_PLACE.y })
  assert.deepEqual(await asked('outer_size'), { width: FLOAT_PLACE.width, height: FLOAT_PLACE.height })
  assert.equal(await asked('title'), FLOAT_TITLE)
  assert.deepEqual(
    [await asked('is_always_on_top'), await asked('is_decorated'), await asked('is_resizable'),
      await asked('is_maximizable'), await asked('is_minimizable'), await asked('is_visible')],
    [true, false, false, false, false, true])
  assert.equal(await bridge('set_macos_window_transparent', { window: { label: 'float' } }), null)
  assert.equal(await bridge('set_macos_window_transparent'), null, 'a second call answers the same')
})

// A window a page makes is shown once its page sizes or places it, as the float page does when it
// starts; a page that never does still gets its window shown.
test('a window whose page never sizes or places it is shown all the same', async () => {
  const options = { label: 'unshaped', url: '/#/unshaped', title: 'unshaped', width: 300, height: 200, visible: true }
  assert.equal(await bridge('plugin:webview|create_webview_window', { options }), null)
  try {
    await settled(() => clientNamed(options.title)?.mapped, 'the window never showed', 15000)
  } finally {
    // Closed as its view is closed, so the later tests meet the two windows alone.
    await usePage(app, (hash) => hash === '#/unshaped')
    await app.session.send('DELETE', '/window')
    await usePage(app, MAIN_PAGE)
    await settled(() => !clientNamed(options.title), 'the window did not close')
  }
})

// The web processes WebKit started for the application (the network process is another program).
function webProcesses() {
  return fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).filter((pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8')
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      return parent === app.pid && fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'WebKitWebProces'
    } catch {
      return false
    }
  })
}

test('both windows\' pages run in one web process', async () => {
  assert.deepEqual(await bridge('plugin:window|get_all_windows'), ['float', 'main'])
  assert.equal(webProcesses().length, 1)
})

test('window "main" stays where it is put: by command, by the window manager, through resizes and a hide', async () => {
  const main = (op, args = {}) => bridge(`plugin:window|${op}`, { label: 'main', ...args })
  const start = await main('outer_position')
  const placed = async (where, what) => {
    await settled(async () => JSON.stringify(await main('outer_position')) === JSON.stringify(where),
      `${what}: not at ${JSON.stringify(where)} but ${JSON.stringify(await main('outer_position'))}`)
  }
  try {
    assert.equal(await main('set_position', { value: { x: 100, y: 120 } }), null)
    await placed({ x: 100, y: 120 }, 'set_position')
    assert.equal(await main('set_size', { value: { width: 1600, height: 900 } }), null)
    await settled(async () => (await main('inner_size')).width === 1600, 'not resized')
    await placed({ x: 100, y: 120 }, 'after a resize')

    // The window manager moves the frame; the application reads the new place and keeps it.
    execFileSync('xdotool', ['windowmove', '--sync', mainWindow().id, '300', '200'])
    await settled(async () => (await main('outer_position')).x !== 100, 'the window manager did not move main')
    const moved = await main('outer_position')
    const client = mainWindow()
    const inner = await main('inner_position')
    assert.deepEqual(inner, { x: client.x, y: client.y }, 'the application reads another place than the X server')
    assert.equal(await main('set_size', { value: { width: 1500, height: 800 } }), null)
    await settled(async () => (await main('inner_size')).width === 1500, 'not resized back')
    await placed(moved, 'after a resize of a window the window manager moved')

    assert.equal(await main('hide'), null)
    await settled(() => !mainWindow(), 'main not hidden')
    assert.equal(await main('show'), null)
    await settled(() => mainWindow()?.mapped, 'main not shown again')
    await placed(moved, 'after a hide and a show')
  } finally {
    await main('set_position', { value: start })
    await placed(start, 'not put back')
  }
})

test('a second float window is refused and the page is told; the first one stays as it was', async () => {
  await openFloatBall(true)
  await settled(() => logged.length > 0, 'no failure notice')
  assert.deepEqual(logged, [['error', '悬浮球窗口创建失败:', 'a window with the label "float" already exists']])
  logged.length = 0
  assert.deepEqual(await bridge('plugin:window|get_all_windows'), ['float', 'main'])
  assert.deepEqual(await bridge('plugin:window|outer_position', { label: 'float' }), { x: FLOAT_PLACE.x, y: FLOAT_PLACE.y })
  assert.deepEqual(await bridge('plugin:window|outer_size', { label: 'float' }),
    { width: FLOAT_PLACE.width, height: FLOAT_PLACE.height })
})

test('the float window is shown, hidden, toggled and moved by command, positions unclamped', async () => {
  assert.equal(await bridge('hide_float_window'), null)
  await settled(() => !floatWindow()?.mapped, 'hide did not hide')
  assert.equal(await bridge('plugin:window|is_visible', { label: 'float' }), false)
  assert.equal(await bridge('show_float_window'), null)
  await settled(() => floatWindow()?.mapped, 'show did not show')
  assert.equal(await bridge('toggle_float_window'), null)
  await settled(() => !floatWindow()?.mapped, 'toggle did not hide a shown window')
  assert.equal(await bridge('toggle_float_window'), null)
  await settled(() => floatWindow()?.mapped, 'toggle did not show a hidden window')

  assert.equal(await bridge('update_float_position', { x: -50.4, y: 300.6 }), null)
  await settled(() => floatWindow().x === -50 && floatWindow().y === 301, `not at (-50, 301): ${JSON.stringify(floatWindow())}`)
  assert.deepEqual(await bridge('plugin:window|outer_position', { label: 'float' }), { x: -50, y: 301 })

  // The window manager keeps a strip of a window on the screen; the application itself clamps nothing.
  assert.equal(await bridge('update_float_position', { x: -200, y: 10000 }), null)
  await settled(() => floatWindow().x < 0 && floatWindow().y > 1600 - 40, `clamped: ${JSON.stringify(floatWindow())}`)

  assert.equal(await bridge('update_float_position', { x: 700, y: 250 }), null)
  await settled(() => floatWindow().x === 700 && floatWindow().y === 250, 'not moved back')

  // Opened again without keeping its place, the hidden float window comes back at the reset place.
  assert.equal(await bridge('hide_float_window'), null)
  await settled(() => !floatWindow()?.mapped, 'hide did not hide')
  assert.equal((await openFloatBall()).label, 'float')
  await settled(() => floatWindow()?.mapped && floatWindow().x === 500 && floatWindow().y === 200,
    `not shown at (500, 200): ${JSON.stringify(floatWindow())}`)
  assert.deepEqual(await bridge('plugin:window|get_all_windows'), ['float', 'main'])
  assert.deepEqual(logged, [])
})

test('a page in window "float" may move, size, hide and show windows, but refused operations fail', async () => {
  await usePage(app, FLOAT_PAGE)
  try {
    for (const op of ['set_min_size', 'minimize', 'maximize', 'set_title', 'set_resizable', 'center']) {
      assert.deepEqual(await bridge(`plugin:window|${op}`, { label: 'float', value: true }),
        { refused: `window.${op} not allowed` }, op)
    }
    assert.deepEqual(await bridge('plugin:webview|set_webview_size', {}), { refused: 'webview.set_webview_size not allowed' })
    assert.deepEqual(await bridge('plugin:deep-link|unregister', { protocol: 'quillora' }),
      { refused: 'deep-link.unregister not allowed' })
    assert.deepEqual(await bridge('plugin:opener|open_url', { url: 'file:///etc/passwd' }),
      { refused: 'opener.open_url not allowed on this URL' })
    assert.deepEqual(await bridge('plugin:shell|execute', { program: 'sh' }), { refused: 'shell.execute not allowed' })

    assert.equal(await bridge('plugin:window|set_position', { value: { x: 720, y: 260 } }), null)
    await settled(() => floatWindow().x === 720 && floatWindow().y === 260, 'the float page could not move its window')
    assert.equal(await bridge('plugin:window|hide', { label: 'float' }), null)
    assert.equal(await bridge('plugin:window|show', { label: 'float' }), null)
    assert.equal(await bridge('plugin:window|is_visible', { label: 'main' }), true)
    assert.equal(JSON.parse((await app.invoke('greet', { name: 'Ann' })).value).startsWith('Hello, Ann!'), true)
  } finally {
    await usePage(app, MAIN_PAGE)
  }
})

test('setWindowSize sizes the calling window in physical pixels at scale 1', async () => {
  await usePage(app, FLOAT_PAGE)
  try {
    for (const [width, height] of [[170, 50], [510, 610], [170, 50]]) {
      await setWindowSize(width, height)
      await settled(() => floatWindow().width === width && floatWindow().height === height,
        `not ${width} x ${height}: ${JSON.stringify(floatWindow())}`)
      assert.deepEqual(await bridge('plugin:window|outer_size'), { width, height })
    }
    assert.deepEqual(logged, [])
  } finally {
    await usePage(app, MAIN_PAGE)
  }
})

test('openMainWindow brings back a minimised, hidden main window, on top only for a moment', async () => {
  minimize(mainWindow().id)
  await settled(async () => (await bridge('plugin:window|is_minimized', { label: 'main' })) === true, 'not minimised')
  assert.equal(await bridge('plugin:window|hide', { label: 'main' }), null)
  await settled(() => !mainWindow(), 'main still managed while hidden')

  await usePage(app, FLOAT_PAGE)
  try {
    const main = await openMainWindow()
    assert.equal(main.label, 'main')
    assert.equal(await bridge('plugin:window|is_minimized', { label: 'main' }), false)
    assert.equal(await bridge('plugin:window|is_visible', { label: 'main' }), true)
  } finally {
    await usePage(app, MAIN_PAGE)
  }
  await settled(() => mainWindow()?.mapped && !mainWindow().state.includes('_NET_WM_STATE_HIDDEN'), 'main not restored')
  await settled(() => !mainWindow().state.includes('_NET_WM_STATE_ABOVE'), 'main stays on top')
  assert.deepEqual(logged, [])
})

// Listens once per page; each call starts the records afresh.
async function recordDeepLinks() {
  await app.session.execute(`
    window.__deepLinks = []
    window.__openedUrls = []
    if (window.__recordingDeepLinks) return
    window.__recordingDeepLinks = true
    window.addEventListener('deep-link-url', (event) => window.__deepLinks.push({
      type: event.type, detail: event.detail, custom: event instanceof CustomEvent,
      bubbles: event.bubbles, cancelable: event.cancelable }))
    window.addEventListener('quillora-app-event', (event) => {
      if (event.detail.event === 'deep-link://new-url') window.__openedUrls.push(event.detail.payload)
    })`)
}

const deepLinks = () => app.session.execute('return window.__deepLinks')
const openedUrls = () => app.session.execute('return window.__openedUrls')
const count = (text, line) => text.split('\n').filter((printed) => printed === line).length

test('a second launch shows main and forwards each deep link exactly, as data', async () => {
  await recordDeepLinks()
  const tricky = 'quillora://callback?nick=\'店铺\' "a"&token=back\\slash\nline&type=tb&seller_id=9'
  const launches = [
    { args: [], links: [] },
    { args: ['quillora://callback?nick=shop&token=secret1&type=tb&seller_id=1'], links: ['quillora://callback?nick=shop&token=secret1&type=tb&seller_id=1'] },
    { args: ['quillora://one?token=secret2', '--flag', 'quillora://two'], links: ['quillora://one?token=secret2', 'quillora://two'] },
    { args: [tricky], links: [tricky] },
    { args: ['Quillora://upper?token=x', ' quillora://space', 'quillora:nope', 'QUILLORA://loud'], links: [] },
  ]
  const expected = []
  for (const [i, { args, links }] of launches.entries()) {
    assert.equal(await bridge('plugin:window|hide', { label: 'main' }), null)
    await settled(() => !mainWindow(), 'main not hidden')
    const before = count(app.stdout(), NEW_INSTANCE_LINE)
    const second = launchApp(`second-launch-${i}`, args)
    await settled(() => !second.isRunning(), 'the second launch did not hand over and end')
    await settled(() => count(app.stdout(), NEW_INSTANCE_LINE) === before + 1, 'no hand-over line')
    await settled(() => mainWindow()?.mapped, `launch ${i} did not show main`)
    expected.push(...links)
    await settled(async () => (await deepLinks()).length === expected.length, `launch ${i}: links missing`)
  }
  const received = await deepLinks()
  assert.deepEqual(received.map((event) => event.detail), expected)
  for (const event of received) {
    assert.deepEqual({ ...event, detail: null }, { type: 'deep-link-url', detail: null, custom: true, bubbles: false, cancelable: false })
  }
  assert.deepEqual(await openedUrls(), launches.map((launch) => launch.links).filter((links) => links.length))

  const output = app.stdout()
  const printed = output.split('\n').filter((line) => line.startsWith(LINK_LINE)).map((line) => line.slice(LINK_LINE.length))
  assert.deepEqual(printed, ['quillora://callback', 'quillora://one', 'quillora://two', 'quillora://callback'])
  assert.doesNotMatch(output, /secret|token=/, 'a query reached the output')
})

test('get_current answers the deep links of the first launch', async () => {
  assert.deepEqual(await bridge('plugin:deep-link|get_current'), [FIRST_LAUNCH_LINK])
})

test('registering the scheme makes the application the desktop\'s handler of its links', async () => {
  assert.deepEqual(await bridge('plugin:deep-link|register', { protocol: 'http' }),
    { refused: 'deep-link.register: the scheme "http" is not the application\'s' })
  assert.equal(await bridge('plugin:deep-link|register', { protocol: 'quillora' }), null)
  const entry = fs.readFileSync(path.join(dataHome, 'applications/com.quillora.desktop-handler.desktop'), 'utf8')
  assert.match(entry, /^MimeType=x-scheme-handler\/quillora;$/m)
  assert.match(entry, new RegExp(`^Exec=${fs.realpathSync(process.env.QUILLORA_APP)} %u$`, 'm'))
  assert.equal(execFileSync('xdg-mime', ['query', 'default', 'x-scheme-handler/quillora'], { encoding: 'utf8' }).trim(),
    'com.quillora.desktop-handler.desktop')

  await recordDeepLinks()
  const link = 'quillora://callback?nick=desk&token=secret3&type=tb'
  execFileSync('xdg-open', [link])
  await settled(async () => (await deepLinks()).length === 1, 'the desktop did not hand the link over', 10000)
  assert.equal((await deepLinks())[0].detail, link)
})

test('new-window and Ctrl clicks on web links, and open_url, go to the desktop\'s browser', async () => {
  const page = await app.session.execute(`
    document.body.insertAdjacentHTML('beforeend',
      '<a id="e2e-blank" href="https://shop.example/item?id=1" target="_blank" style="position:fixed;left:10px;top:10px;z-index:9">new</a>' +
      '<a id="e2e-plain" href="https://shop.example/plain" style="position:fixed;left:10px;top:40px;z-index:9">plain</a>')
    return location.href`)
  await app.session.click(await app.session.findElement('#e2e-blank'))
  await settled(() => browsed().includes('https://shop.example/item?id=1'), `not opened: ${browsed()}`)

  const plain = await app.session.findElement('#e2e-plain')
  await app.session.send('POST', '/actions', {
    actions: [
      { type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: '\uE009' }, { type: 'pause', duration: 0 }, { type: 'pause', duration: 0 }, { type: 'keyUp', value: '\uE009' }] },
      { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', origin: { 'element-6066-11e4-a52e-4f735466cecf': plain }, x: 0, y: 0 },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }, { type: 'pause', duration: 0 }] },
    ],
  })
  await app.session.send('DELETE', '/actions')
  await settled(() => browsed().includes('https://shop.example/plain'), `Ctrl click not opened: ${browsed()}`)
  assert.equal(await app.session.execute('return location.href'), page, 'the page navigated away')

  assert.equal(await bridge('plugin:opener|open_url', { url: 'https://shop.example/login?state=s' }), null)
  assert.equal(await bridge('plugin:shell|open', { path: 'mailto:seller@shop.example' }), null)
  await settled(() => browsed().includes('https://shop.example/login?state=s') && browsed().includes('mailto:seller@shop.example'),
    `not opened: ${browsed()}`)
  assert.deepEqual(await bridge('plugin:shell|open', { path: '/usr/bin/xterm' }), { refused: 'shell.open not allowed on this target' })
  const listings = fs.readFileSync(browserFds, 'utf8').trim().split('\n')
  assert.ok(listings.length >= 4 && listings.every((fd) => ['0', '1', '2', '3'].includes(fd)) && listings.length % 4 === 0,
    `the browser was started with descriptors of the application: ${listings}`)
  await app.session.execute("document.querySelectorAll('#e2e-blank, #e2e-plain').forEach((a) => a.remove())")
})

test('the float window shows over the main window, transparent where its page paints nothing', async () => {
  const [left, top, width, height] = [900, 600, 170, 50]
  assert.equal(await bridge('update_float_position', { x: left, y: top }), null)
  await settled(() => floatWindow().x === left && floatWindow().y === top, 'float not moved over main')
  const stacking = execFileSync('xprop', ['-root', '_NET_CLIENT_LIST_STACKING'], { encoding: 'utf8' })
  const order = stacking.split('#')[1].split(',').map((id) => Number(id.trim()))
  assert.ok(order.indexOf(Number(floatWindow().id)) > order.indexOf(Number(mainWindow().id)), 'float is below main')

  const paint = (css) => app.session.executeAsync(`
    const [css, done] = arguments
    const style = document.createElement('style')
    style.textContent = css
    document.head.append(style)
    requestAnimationFrame(() => requestAnimationFrame(() => done()))`, [css])
  await paint('html, body, #app, .vyn-box, .login-page { background: rgb(255, 0, 255) !important }')
  await usePage(app, FLOAT_PAGE)
  try {
    // Over the page's own styles, and with nothing drawn inside, so each spot has one known colour.
    await paint(`.float-ball { position: fixed; inset: 0; border-radius: 24px; background: rgb(33, 150, 243) !important }
      .float-ball-box > :not(.float-ball), .float-ball * { visibility: hidden }`)
  } finally {
    await usePage(app, MAIN_PAGE)
  }
  screenshotRoot(path.join(outputDir, 'windows-float-over-main.png'))
  await settled(() => {
    const [corner, middle] = screenColours([[left + 1, top + 1], [left + width / 2, top + height / 2]])
    return corner.join() === '255,0,255' && middle.join() === '33,150,243'
  }, `the float window is not drawn over main with clear corners: ${JSON.stringify(screenColours([[left + 1, top + 1], [left + width / 2, top + height / 2]]))}`)
  assert.equal(clientWindows().length, 2)
})

// The person's side of a native dialog: keys sent to it once it is on the screen.
async function answerDialog(title, keys) {
  let id = ''
  await settled(() => {
    try {
      id = execFileSync('xdotool', ['search', '--name', `^${title}$`], { encoding: 'utf8' }).trim().split('\n')[0]
    } catch {
      return false
    }
    return true
  }, `no dialog "${title}"`)
  // Real key events, to the focused dialog: GTK ignores keys sent to a window from outside.
  execFileSync('xdotool', ['windowactivate', '--sync', id])
  for (const step of keys) execFileSync('xdotool', step)
}

test('the folder picker answers the chosen folder, or null when cancelled; confirm answers false on Escape', async () => {
  const start = path.join(process.env.HOME, 'Downloads')
  const chosen = path.join(process.env.HOME, 'orders-2024')
  fs.mkdirSync(start, { recursive: true })
  fs.mkdirSync(chosen, { recursive: true })
  const options = { multiple: false, directory: true, title: '请选择文件下载目录', defaultPath: start }

  const picked = bridge('plugin:dialog|open', { options })
  await answerDialog(options.title, [['key', 'ctrl+l'], ['type', '--delay', '20', `${chosen}/`], ['key', 'Return']])
  assert.equal(await picked, chosen)

  const cancelled = bridge('plugin:dialog|open', { options })
  await answerDialog(options.title, [['key', 'Escape']])
  assert.equal(await cancelled, null)

  const confirmed = bridge('plugin:dialog|confirm', { message: '确定删除吗？', title: '提示' })
  await answerDialog('提示', [['key', 'Escape']])
  assert.equal(await confirmed, false)
})
