// The float ball and the download list in the real application against the sandbox: two shops
// signed in, their automatic downloads slowed down by the file host so progress shows, one archive
// refused by the file host, the float window dragged and the place kept over a restart.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { fileURLToPath } from 'node:url'
import { appDataDir, outputDir, startApp, waitUntil } from './lib/app.js'
import { FLOAT_PAGE, MAIN_PAGE, usePage } from './lib/front_end.js'
import { watchMessages } from './lib/messages.js'
import { startSandbox } from './lib/sandbox.js'
import { clientNamed } from './lib/x11.js'

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
const settings = JSON.parse(fs.readFileSync(path.join(repo, 'config/settings/sandbox.json'), 'utf8'))
const dataDir = path.join(appDataDir, 'vyn_data')
const downloads = path.join(process.env.HOME ?? '', 'Downloads')
const openedLog = path.join(process.env.QUILLORA_E2E_TMP ?? '', 'opened-folders.log')

// Bytes a second per archive: the shops' archives take a few seconds each.
const RATE = 6000
const MUMIAN = { nick: '木棉工坊:小周', sellerId: '2201000002', key: '木棉工坊_tb', orders: ['3982000000000001000', '3982000000000000800'] }
const XINGHE = { nick: '星河定制', sellerId: '2201000003', key: '星河定制_tb', orders: ['2024052000600'] }
const REFUSED = MUMIAN.orders[1]
const FLOAT_POSITION_KEY = 'float_ball_window_position'

let sandbox
let app

const folderOf = (shop) => path.join(downloads, shop.sellerId)
const page = (script, args) => app.session.execute(script, args)
const texts = (css) => page('return [...document.querySelectorAll(arguments[0])].map((e) => e.innerText.trim())', [css])
const messages = () => texts('.el-message__content')
const floatWindow = () => clientNamed('悬浮球')

async function settled(check, what, timeoutMs = 20000) {
  assert.ok(await waitUntil(async () => {
    try {
      return await check()
    } catch {
      return false
    }
  }, timeoutMs, 150), what)
}

async function elementAt(xpath, what) {
  let id = null
  await settled(async () => {
    id = (await app.session.send('POST', '/element', { using: 'xpath', value: xpath }))[ELEMENT]
    return page('const r = arguments[0].getBoundingClientRect(); return r.width > 0 && r.height > 0', [{ [ELEMENT]: id }])
  }, `${what ?? xpath} never showed`)
  return id
}

async function clickXPath(xpath, what) {
  await app.session.click(await elementAt(xpath, what))
}

const byClass = (name) => `contains(concat(' ', normalize-space(@class), ' '), ' ${name} ')`
const button = (text, scope = '') => `${scope}//button[normalize-space(.)=${JSON.stringify(text)}]`
const rowOf = (name) => `//tr[contains(@class,'el-table__row')][.//div[${byClass('file-name')}][contains(normalize-space(.), ${JSON.stringify(name)})]]`

// The whole screen as the seller sees it, around the float window: composited over the main window.
function screenAround(name, { width, height }) {
  const float = floatWindow()
  const x = Math.max(0, float.x - 240)
  const y = Math.max(0, float.y - 60)
  const file = path.join(outputDir, `${name}.png`)
  execFileSync('import', ['-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, '+repage', file])
  return file
}

// Stands in for the desktop's file manager: writes down each folder it is asked to open.
function installFakeFileManager() {
  const script = path.join(process.env.QUILLORA_E2E_TMP, 'fake-file-manager')
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`, { mode: 0o755 })
  const applications = path.join(process.env.XDG_DATA_HOME, 'applications')
  fs.mkdirSync(applications, { recursive: true })
  fs.writeFileSync(path.join(applications, 'fake-file-manager.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Fake file manager', `Exec=${script} %u`, 'MimeType=inode/directory;', '',
  ].join('\n'))
  execFileSync('xdg-mime', ['default', 'fake-file-manager.desktop', 'inode/directory'])
}

const opened = () => (fs.existsSync(openedLog) ? fs.readFileSync(openedLog, 'utf8').split('\n').filter(Boolean) : [])

// Both shops sweep every few seconds into their own folders.
function writeDownloadSettings() {
  const record = (folder) => ({
    autoDownloadEnabled: true, refreshInterval: 3, defaultDownloadPath: folder, lastDownloadPath: '',
    maxConcurrentDownloads: 3, history: [],
  })
  fs.mkdirSync(dataDir, { recursive: true })
  fs.writeFileSync(path.join(dataDir, 'download_config.json'), JSON.stringify({
    default: { defaultDownloadPath: '', lastDownloadPath: '', maxConcurrentDownloads: 3, history: [] },
    [MUMIAN.key]: record(folderOf(MUMIAN)),
    [XINGHE.key]: record(folderOf(XINGHE)),
  }, null, 2))
}

function authorizeUrl() {
  const query = [
    'response_type=code', `client_id=${settings.OAUTH_CLIENT_ID}`,
    `redirect_uri=${encodeURIComponent(settings.OAUTH_REDIRECT_URI)}`, `state=${settings.OAUTH_STATE}`, 'view=web',
  ]
  return `${settings.OAUTH_AUTHORIZE_URL}?${query.join('&')}`
}

// The seller's way through the sign-in page to the deep link it hands to the application.
async function signInLink(sellerId) {
  const url = authorizeUrl()
  const html = await (await fetch(url)).text()
  const form = new URLSearchParams([...html.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)"/g)]
    .map(([, name, value]) => [name, value.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&')]))
  form.set('seller_id', sellerId)
  const agreed = await fetch(url.split('?')[0], { method: 'POST', body: form, redirect: 'manual' })
  const callback = await (await fetch(agreed.headers.get('location'))).text()
  return /id="deep-link" href="([^"]+)"/.exec(callback)[1].replace(/&amp;/g, '&')
}

const archivePath = (tid) => `/api/zip/${tid}.zip`

// The shops' archives come slowly, so their progress shows; one is refused once, then served.
function armFileHost() {
  for (const tid of [...MUMIAN.orders, ...XINGHE.orders]) assert.equal(sandbox.faults.slowDown(archivePath(tid), RATE), null)
  assert.equal(sandbox.faults.arm(archivePath(REFUSED), '500', 1), null)
}

async function startOnAccountPage(name) {
  app = await startApp(name)
  await settled(async () => (await texts('.login-title'))[0] === 'Quillora - 账号管理', 'the account page did not show')
}

before(async () => {
  installFakeFileManager()
  sandbox = await startSandbox({ cacheDir: process.env.QUILLORA_SANDBOX_CACHE })
  for (const shop of [MUMIAN, XINGHE]) fs.mkdirSync(folderOf(shop), { recursive: true })
  writeDownloadSettings()
  armFileHost()
  await startOnAccountPage('download_pages')
  // The link as the desktop's second launch delivers it to the main page.
  for (const shop of [MUMIAN, XINGHE]) {
    const link = await signInLink(shop.sellerId)
    await page("window.dispatchEvent(new CustomEvent('deep-link-url', { detail: arguments[0] }))", [link])
  }
  await settled(async () => (await texts('.account-card .account-nick')).length === 2, 'the two shops have no cards')
  await page("localStorage.setItem('autoZipLoacl', arguments[0])", [JSON.stringify({ [MUMIAN.key]: true, [XINGHE.key]: false })])
})

after(async () => {
  await app?.stop()
  await sandbox?.stop()
})

test('while the downloads run the float ball shows their count and progress; expanded, each shop\'s group', async () => {
  await usePage(app, FLOAT_PAGE)
  await settled(async () => Number((await texts('.download-badge'))[0]) > 0, 'no badge while downloading', 30000)
  assert.deepEqual(await texts('.close-button'), [], 'the close button shows beside the badge')
  await settled(async () => page("return parseFloat(document.querySelector('.ball-progress-load').style.width) > 0"),
    'the collapsed bar shows no progress')
  await page('return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))')
  screenAround('download-pages-float-collapsed', { width: 1000, height: 720 })

  await clickXPath(`//div[${byClass('ball-content')}]`, 'the float ball')
  await settled(async () => (await texts('.account-item .account-name')).length === 2, 'the expanded panel lacks the groups')
  assert.deepEqual((await texts('.account-item .account-name')).sort(), [MUMIAN.nick, XINGHE.nick].sort())
  await settled(() => floatWindow().height === 610, `not expanded to 510 x 610: ${JSON.stringify(floatWindow())}`)
  assert.equal(floatWindow().width, 510)
  const summary = (await texts('.stats-summary'))[0]
  assert.match(summary, /总计:\s*\d+\s*个任务/)
  await settled(async () => (await texts('.account-item .account-status')).some((text) => /个下载中/.test(text)),
    'no group reads as downloading')
  await page('return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))')
  screenAround('download-pages-float-expanded', { width: 1000, height: 720 })
})

test('the float ball follows a drag, and the drag\'s release does not toggle it', async () => {
  await usePage(app, FLOAT_PAGE)
  const before = floatWindow()
  const header = await elementAt(`//div[${byClass('draggable-header')}]`)
  await app.session.send('POST', '/actions', {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', origin: { [ELEMENT]: header }, x: 60, y: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerMove', origin: 'pointer', x: 40, y: 30, duration: 100 },
        { type: 'pointerMove', origin: 'pointer', x: 60, y: 40, duration: 100 },
        { type: 'pointerUp', button: 0 },
      ],
    }],
  })
  await app.session.send('DELETE', '/actions')
  await settled(() => floatWindow().x !== before.x || floatWindow().y !== before.y, 'the window did not move')
  const moved = floatWindow()
  assert.ok(moved.x > before.x && moved.y > before.y, `moved the wrong way: ${JSON.stringify({ before, moved })}`)
  assert.ok(await page("return document.querySelector('.expanded-panel') !== null"), 'the release toggled the panel')
  await settled(async () => {
    const saved = JSON.parse(await page('return localStorage.getItem(arguments[0])', [FLOAT_POSITION_KEY]))
    return saved && saved.x === floatWindow().x && saved.y === floatWindow().y && saved.timestamp > 0
  }, 'the place was not saved', 5000)
})

// The first shop's order page, then its download list.
async function openDownloadList() {
  await clickXPath(button('订单管理', `//div[${byClass('account-card')}][.//h3[normalize-space(.)=${JSON.stringify(MUMIAN.nick)}]]`))
  // The navigation ignores a click while the page it opened with is still switching in: click again.
  await settled(async () => {
    if ((await texts('.tab-button')).length === 2) return true
    await clickXPath("//li[@data-type='downloadList']", 'the download list entry')
    return (await texts('.tab-button')).length === 2
  }, 'the download list did not show', 40000)
}

test('the download list shows the running downloads, then the finished ones with their extraction and the failure', async () => {
  await usePage(app, MAIN_PAGE)
  await openDownloadList()
  await settled(async () => (await texts('.progress-info .state-badge')).includes('下载中'), 'nothing shows as downloading', 30000)
  await app.screenshot('download-pages-list-running')

  const finished = MUMIAN.orders.length + XINGHE.orders.length + 1
  await settled(async () => (await texts('.tab-button'))[1] === `已完成 (${finished})`,
    `not every download finished: ${await texts('.tab-button')}`, 90000)
  assert.equal((await texts('.tab-button'))[0], '下载中 (0)')
  await clickXPath(button(`已完成 (${finished})`))
  await settled(async () => (await texts('.el-table__body-wrapper .el-table__row')).length === finished, 'the finished rows did not show')
  const names = await texts('.el-table__body-wrapper .file-name')
  assert.equal(names.filter((name) => name.endsWith('已自动解压缩')).length, MUMIAN.orders.length, names.join(' | '))
  const failed = await page(`return [...document.querySelectorAll('.el-table__body-wrapper .el-table__row')]
    .filter((row) => row.innerText.includes('下载失败'))
    .map((row) => ({ text: row.innerText, bar: row.querySelector('.el-progress.is-exception') !== null }))`)
  assert.equal(failed.length, 1, JSON.stringify(failed))
  assert.ok(failed[0].bar, 'the failure has no failure-coloured bar')
  assert.ok(!failed[0].text.includes('打开'), 'a failed download offers to open it')
  await app.screenshot('download-pages-list-finished')
})

test('after a restart with the same home: nothing downloading, every download finished at its own time, the float ball closable and where it was dragged', async () => {
  await usePage(app, FLOAT_PAGE)
  const saved = JSON.parse(await page('return localStorage.getItem(arguments[0])', [FLOAT_POSITION_KEY]))
  const readConfig = () => JSON.parse(fs.readFileSync(path.join(dataDir, 'download_config.json'), 'utf8'))
  // The history is written through its own queue, and the unpacking's outcome joins it last.
  await settled(() => {
    const config = readConfig()
    return config[MUMIAN.key].history.length === MUMIAN.orders.length && config[XINGHE.key].history.length === XINGHE.orders.length &&
      config[MUMIAN.key].history.every((entry) => entry.extracted === true)
  }, 'the histories lack their downloads')
  const config = readConfig()
  const entries = [MUMIAN, XINGHE].flatMap((shop) => config[shop.key].history)
  for (const entry of entries) assert.deepEqual([entry.status, typeof entry.finishedAt], ['Completed', 'number'])
  await app.stop()
  await settled(() => !floatWindow(), 'the float window outlived the application')
  const restartedAt = Date.now()
  assert.ok(entries.every((entry) => entry.finishedAt < restartedAt))
  await startOnAccountPage('download_pages-restart')
  await settled(() => floatWindow()?.mapped && floatWindow().x === saved.x && floatWindow().y === saved.y,
    `not back at ${JSON.stringify(saved)}: ${JSON.stringify(floatWindow())}`)
  assert.deepEqual([floatWindow().width, floatWindow().height], [170, 50])

  await usePage(app, FLOAT_PAGE)
  await settled(async () => (await texts('.close-button')).length === 1, 'the float ball has no close button')
  assert.deepEqual(await texts('.download-badge'), [])
  await page('return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))')
  screenAround('download-pages-float-restarted', { width: 1000, height: 720 })

  await usePage(app, MAIN_PAGE)
  await openDownloadList()
  const own = config[MUMIAN.key].history
  await settled(async () => (await texts('.tab-button'))[1] === `已完成 (${own.length})`, `not listed as finished: ${await texts('.tab-button')}`)
  assert.equal((await texts('.tab-button'))[0], '下载中 (0)')
  await clickXPath(button(`已完成 (${own.length})`))
  await settled(async () => (await texts('.el-table__body-wrapper .el-table__row')).length === own.length, 'the finished rows did not show')
  const shown = await page(`return [...document.querySelectorAll('.el-table__body-wrapper .el-table__row')]
    .map((row) => [row.querySelector('.file-name').innerText, row.querySelectorAll('td')[3].innerText.trim()])`)
  for (const entry of own) {
    const time = await page(`return new Date(arguments[0]).toLocaleString('zh-CN', { year: 'numeric', month: '2-digit',
      day: '2-digit', hour: '2-digit', minute: '2-digit', second: '2-digit', hourCycle: 'h23' })`, [entry.finishedAt])
    const row = shown.find(([name]) => name.startsWith(entry.final_file_name_actual))
    assert.deepEqual(row?.[1], time, `${entry.final_file_name_actual}: ${JSON.stringify(shown)}`)
  }
  await app.screenshot('download-pages-list-restarted')
})

test('a finished download opens its extracted folder; one is deleted, then all are cleared', async () => {
  const config = () => JSON.parse(fs.readFileSync(path.join(dataDir, 'download_config.json'), 'utf8'))
  const historyIds = () => config()[MUMIAN.key].history.map((entry) => entry.id)
  await settled(() => historyIds().length === MUMIAN.orders.length, 'the shop\'s history lacks its downloads')

  const first = MUMIAN.orders[0]
  const archive = config()[MUMIAN.key].history.find((entry) => entry.file_path.includes(first)).file_path
  const extracted = archive.replace(/\.zip$/, '')
  assert.ok(!fs.existsSync(archive) && fs.existsSync(path.join(extracted, path.basename(extracted))), 'the archive was not extracted')
  await clickXPath(button('打开', rowOf(first)), 'the open button')
  // The extracted folder is revealed: without a file manager on the bus, its parent opens.
  await settled(() => opened().includes(path.dirname(extracted)), `the folder was not opened: ${opened()}`, 10000)
  assert.deepEqual(await messages(), [])

  const before = historyIds()
  const deleted = await watchMessages(app.session)
  await clickXPath(button('删除', rowOf(first)), 'the delete button')
  await settled(async () => (await deleted.seen()).includes('历史记录已删除'), 'no success message')
  await settled(async () => !(await texts('.el-table__body-wrapper .file-name')).some((name) => name.startsWith(first)), 'the row stayed')
  assert.equal(historyIds().length, before.length - 1)

  await clickXPath(button('清空全部记录'))
  await settled(async () => (await texts('.el-message-box__message')).includes('是否确定清空全部已完成记录？'), 'no confirm box')
  assert.equal((await texts('.el-message-box__title'))[0], '提示')
  // The box fades in: a click during that may miss, so click until it is no longer shown.
  const boxShown = () => page(`return [...document.querySelectorAll('.el-message-box')]
    .some((box) => box.getBoundingClientRect().width > 0 && getComputedStyle(box).visibility !== 'hidden')`)
  const cleared = await watchMessages(app.session)
  await settled(async () => {
    if (await boxShown()) await clickXPath(button('确定', `//div[${byClass('el-message-box')}]`))
    await new Promise((resolve) => setTimeout(resolve, 500))
    return !(await boxShown())
  }, 'the confirm box did not take the click')
  await settled(async () => (await cleared.seen()).includes('已清空全部记录'), 'no cleared message')
  assert.deepEqual(historyIds(), [])
  await settled(async () => (await texts('.empty-text')).includes('暂无已完成任务'), 'finished rows stayed')
})
