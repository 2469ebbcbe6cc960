// Automatic downloads end to end: the front end's own download, completion and automatic download
// modules, their bridge calls posted from the real page, the native download manager, extractor and
// file commands, the real events, and the sandbox's order server and file host.
import assert from 'node:assert/strict'
import { randomBytes } from 'node:crypto'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { fileURLToPath } from 'node:url'
import { format } from 'node:util'
import { appDataDir, outputDir, startApp, waitUntil } from './lib/app.js'
import { relayEvents } from './lib/front_end.js'
import { startSandbox } from './lib/sandbox.js'

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
const sandboxSettings = JSON.parse(fs.readFileSync(path.join(repo, 'config/settings/sandbox.json'), 'utf8'))

// The cipher runs natively under whatever key the module passes: a passphrase of this run's own.
globalThis.__QUILLORA_SETTINGS__ = { ...sandboxSettings, TOKEN_PASSPHRASE: randomBytes(24).toString('base64') }
globalThis.VUE_APP_BASE_API = sandboxSettings.VUE_APP_BASE_API
const { createPinia, setActivePinia } = await import('pinia')
const { setTransport } = await import('../../frontend/shell/bridge.js')
const { AccountStorage } = await import('../../frontend/services/accountStorage.js')
const { DownloadConfigStorage } = await import('../../frontend/services/downloadConfigStorage.js')
const { DownloadService } = await import('../../frontend/services/downloadService.js')
const { completionListener, AUTO_ZIP_KEY } = await import('../../frontend/services/downloadCompletion.js')
const { autoDownloadService } = await import('../../frontend/services/autoDownloadService.js')
const { useDownloadStore } = await import('../../frontend/stores/download.js')
const { downloadStatusBus } = await import('../../frontend/services/windowHelpers.js')
const { watch } = await import('vue')

// The modules' console lines go to a log of their own, which must never hold a token.
const frontEndLog = path.join(outputDir, 'logs', 'download_services.front_end.log')
fs.mkdirSync(path.dirname(frontEndLog), { recursive: true })
fs.writeFileSync(frontEndLog, '')
for (const level of ['log', 'warn', 'error']) console[level] = (...args) => fs.appendFileSync(frontEndLog, `${format(...args)}\n`)

const INTERVAL_S = 10
const dataDir = path.join(appDataDir, 'vyn_data')
const downloadsRoot = path.join(process.env.HOME ?? '', 'Downloads')

let sandbox
let app
let store
let stopRelay
let stopListening
const sent = []

// Every bridge call of the modules, posted from the page and kept here.
function postFromPageRecording() {
  setTransport(async (message) => {
    sent.push(JSON.parse(message))
    const answer = await app.post(message)
    if (!answer.ok) throw answer.error
    return answer.value
  })
}

// The suites share one data folder: the two files go back to what the next suite would have met.
const DATA_FILES = ['accounts.json', 'download_config.json']
const earlier = new Map()
const sweptFolders = []

before(async () => {
  // The bulk shop's packed template orders are this file's own for the refused marks.
  sandbox = await startSandbox({ bulkOrders: 3 })
  fs.mkdirSync(dataDir, { recursive: true })
  for (const name of DATA_FILES) {
    const file = path.join(dataDir, name)
    earlier.set(name, fs.existsSync(file) ? fs.readFileSync(file) : null)
  }
  // The page's own start reads these and finds nothing to do, so it writes nothing over ours.
  fs.writeFileSync(path.join(dataDir, 'accounts.json'), JSON.stringify({ currentAccount: {} }, null, 2))
  fs.writeFileSync(path.join(dataDir, 'download_config.json'), JSON.stringify({ default: {} }, null, 2))
  app = await startApp('download_services')
  postFromPageRecording()
  stopRelay = await relayEvents(app)
  setActivePinia(createPinia())
  store = useDownloadStore()
  stopListening = await DownloadService.onDownloadProgress(completionListener(store))
})

after(async () => {
  for (const key of [...autoDownloadService.timers.keys()]) autoDownloadService.removeAccount(key)
  await stopListening?.()
  await stopRelay?.()
  await app?.stop()
  await sandbox?.stop()
  for (const [name, content] of earlier) {
    const file = path.join(dataDir, name)
    if (content === null) fs.rmSync(file, { force: true })
    else fs.writeFileSync(file, content)
  }
  for (const folder of sweptFolders) fs.rmSync(folder, { recursive: true, force: true })
})

const shopOf = (nick) => sandbox.state.shopByNick(nick)
const isTemplate = (line) => {
  try {
    return JSON.parse(line.customization).text.some((entry) => entry.id === 'template')
  } catch {
    return false
  }
}
// What the sweep is to queue, read from the sandbox's own state.
const waitingArchives = (shop) => shop.orders.filter((order) =>
  order.status === 'WAIT_SELLER_SEND_GOODS' && ['vyn', 'afterbuy'].includes(order.c2btype) && order.imgzip === true &&
  order.imgdownload !== true && order.orders?.length > 0 && isTemplate(order.orders.at(-1)))
const archivePath = (order) => `/api/zip/${order.tid}.zip`
const queuedUrls = () => sent.filter((call) => call.cmd === 'add_download_task').map((call) => call.args.url)
const tasksOf = (orders) => orders.map((order) => store.downloadList.find((task) => String(task.orderId) === String(order.tid)))

// An account of the sandbox shop, signed in now, sweeping every ten seconds into its own folder.
async function sweepingAccount(nick, { autoZip }) {
  const shop = shopOf(nick)
  const key = `${nick.split(':')[0]}_tb`
  const folder = path.join(downloadsRoot, shop.profile.seller_id)
  fs.mkdirSync(folder, { recursive: true })
  sweptFolders.push(folder)
  const tokens = sandbox.tokens.issueTokens(shop.profile.seller_id)
  await AccountStorage.saveAccount(nick, { nick, type: 'tb', seller_id: shop.profile.seller_id, token: 'code', ...tokens })
  const switches = JSON.parse(localStorage.getItem(AUTO_ZIP_KEY) ?? '{}')
  localStorage.setItem(AUTO_ZIP_KEY, JSON.stringify({ ...switches, [key]: autoZip }))
  const saved = await DownloadConfigStorage.updateAutoDownloadConfig({ autoDownloadEnabled: true, refreshInterval: INTERVAL_S, defaultDownloadPath: folder }, key)
  assert.equal(saved.success, true)
  assert.equal(await autoDownloadService.addAccount(key), true)
  return { shop, key, folder, tokens }
}

const marked = (orders) => orders.every((order) => order.imgdownload === true)
const waitFor = async (what, check, timeoutMs = 60000) => assert.ok(await waitUntil(check, timeoutMs, 200), what)

test('a sweep queues the packed template orders, which download, are marked on the server, unpacked and their archives deleted; the next sweep skips them', async () => {
  const { shop, key, folder, tokens } = await sweepingAccount('青柠手作旗舰店', { autoZip: true })
  const orders = waitingArchives(shop)
  assert.ok(orders.length >= 10, 'the sample shop has packed template orders')
  const unpacked = () => tasksOf(orders).every((task) => task?.file_path && !fs.existsSync(task.file_path) && fs.existsSync(task.file_path.replace(/\.zip$/, '')))
  // The history is written through its own file queue and may still be catching up.
  const historyIds = () => {
    try {
      return new Set(JSON.parse(fs.readFileSync(path.join(dataDir, 'download_config.json'), 'utf8'))[key].history.map((entry) => entry.id))
    } catch {
      return new Set()
    }
  }
  const inHistory = () => tasksOf(orders).every((task) => task && historyIds().has(task.id))
  await waitFor('every archive downloaded, marked, unpacked and in the history', () => marked(orders) && unpacked() && inHistory())

  for (const task of tasksOf(orders)) {
    const name = path.basename(task.file_path, '.zip')
    assert.equal(path.dirname(task.file_path), folder)
    assert.equal(task.status, 'Completed')
    assert.equal(task.autoZip, true)
    const inner = path.join(folder, name, name)
    assert.ok(fs.readdirSync(inner, { recursive: true }).some((entry) => entry.endsWith('.png')), `${inner} holds the design pictures`)
  }
  assert.deepEqual(fs.readdirSync(folder).filter((entry) => entry.endsWith('.zip')), [])
  const configText = fs.readFileSync(path.join(dataDir, 'download_config.json'), 'utf8')
  const history = JSON.parse(configText)[key].history
  assert.deepEqual(new Set(history.map((entry) => entry.id)), new Set(tasksOf(orders).map((task) => task.id)))
  const logText = fs.readFileSync(frontEndLog, 'utf8') + app.stdout()
  for (const secret of [tokens.access_token, tokens.refresh_token]) {
    assert.ok(!configText.includes(secret), 'a token in the history')
    assert.ok(!logText.includes(secret), 'a token in a log line')
  }

  const queued = queuedUrls().length
  await new Promise((resolve) => setTimeout(resolve, (INTERVAL_S + 2) * 1000))
  assert.equal(queuedUrls().length, queued, 'the next sweep queued nothing')
  assert.equal(fs.readdirSync(folder).length, orders.length)
  autoDownloadService.removeAccount(key)
})

test('with automatic extraction off the archives stay; a download slower than the interval is queued once', async () => {
  const shop = shopOf('木棉工坊:小周')
  const orders = waitingArchives(shop)
  assert.equal(orders.length, 2)
  const slow = orders[0]
  const size = fs.statSync(sandbox.state.orderArchive(slow.tid)).size
  // About 1.6 periods: the next tick comes while it still runs, well inside the 30-second request limit.
  assert.equal(sandbox.faults.slowDown(archivePath(slow), Math.ceil(size / (INTERVAL_S * 1.6))), null)
  const { key, folder } = await sweepingAccount('木棉工坊:小周', { autoZip: false })
  const stored = () => tasksOf(orders).every((task) => task?.status === 'Completed' && fs.existsSync(task.file_path))
  await waitFor('both archives downloaded and marked', () => marked(orders) && stored(), 80000)

  const slowUrl = `${sandboxSettings.VUE_APP_BASE_API}/zip/${slow.tid}.zip`
  assert.equal(queuedUrls().filter((url) => url === slowUrl).length, 1)
  const [slowTask] = tasksOf([slow])
  assert.ok(new Date(slowTask.end_time) - new Date(slowTask.start_time) > INTERVAL_S * 1000, 'the download outlasted a period')
  assert.deepEqual(fs.readdirSync(folder).sort(), tasksOf(orders).map((task) => path.basename(task.file_path)).sort())
  for (const task of tasksOf(orders)) assert.equal(task.autoZip, false)
  autoDownloadService.removeAccount(key)
  sandbox.faults.clear()
})

test('a download the file host cuts short is never marked nor unpacked', async () => {
  const shop = shopOf('星河定制')
  const [order] = waitingArchives(shop)
  assert.equal(sandbox.faults.arm(archivePath(order), 'cut', 100), null)
  const { key, folder } = await sweepingAccount('星河定制', { autoZip: true })
  const failed = () => tasksOf([order])[0]?.status?.Error !== undefined
  await waitFor('the download failed', failed, 30000)
  // A failed download is tried again by the next sweep, and fails again.
  const firstTry = queuedUrls().length
  await waitFor('the next sweep tried again', () => queuedUrls().length > firstTry && failed(), 30000)
  await new Promise((resolve) => setTimeout(resolve, 1000))

  assert.equal(order.imgdownload, false)
  assert.deepEqual(sent.filter((call) => call.cmd === 'extract_zip_file' && call.args.zipPath.startsWith(folder)), [])
  const leftovers = fs.readdirSync(folder)
  assert.ok(leftovers.length > 0 && leftovers.every((entry) => entry.endsWith('.zip')), 'only the partial archives are left')
  autoDownloadService.removeAccount(key)
  sandbox.faults.clear()
})

test('marks the server refuses leave the orders not downloaded; once allowed, a later sweep marks them without downloading again', async () => {
  const shop = shopOf('极速定制工坊')
  const orders = waitingArchives(shop)
  assert.equal(orders.length, 3)
  assert.equal(sandbox.faults.refuse('DOWNLOAD_ORDER_PIC'), null)
  const notified = []
  const stopWatch = watch(() => downloadStatusBus.downloadStatusUpdated, (mark) => notified.push(String(mark.orderId)))
  const tids = orders.map((order) => String(order.tid))
  const refusedMarks = () => sandbox.exchanges('DOWNLOAD_ORDER_PIC').filter((line) => line.endsWith('fail')).length
  try {
    const { key } = await sweepingAccount('极速定制工坊', { autoZip: false })
    const done = () => tasksOf(orders).every((task) => task?.status === 'Completed')
    await waitFor('the archives downloaded and their marks refused', () => done() && refusedMarks() >= orders.length)
    assert.equal(orders.filter((order) => order.imgdownload).length, 0)
    assert.deepEqual(notified.filter((tid) => tids.includes(tid)), [], 'a refused mark reached the page')
    assert.match(fs.readFileSync(frontEndLog, 'utf8'), /Failed to mark image as downloaded: 沙箱拒绝了命令 DOWNLOAD_ORDER_PIC/)

    sandbox.faults.clear()
    await waitFor('a later sweep marked them', () => marked(orders), (INTERVAL_S * 2 + 10) * 1000)
    await waitFor('the page was told of each mark', () => tids.every((tid) => notified.includes(tid)), 10000)
    const urls = queuedUrls()
    for (const order of orders) assert.equal(urls.filter((url) => url.endsWith(`/zip/${order.tid}.zip`)).length, 1, `${order.tid} downloaded again`)
    autoDownloadService.removeAccount(key)
  } finally {
    stopWatch()
    sandbox.faults.clear()
  }
})
