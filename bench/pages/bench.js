// Runs on the desktop of tests/e2e/lib/desktop:  node bench.js BARE_WINDOW PAGE_DIR
// (1) Start-up: process start to the account page drawn with 20 signed-in accounts, against the
//     bare window's load finished, both started through WebDriver the same way.
// (2) CPU time of the application's process tree over 20 s of eight slowed-down downloads, with the
//     float ball expanded and the download list open, against the same downloads with the float
//     page unmounted and the main window on the account page.
// (3) Under (2), what redrawing alone costs: the bare window's CPU time while its page changes one
//     small box four times a second, against the same page standing still.
// Every start and every round is bounded: one that never draws or fails is reported as such, and
// the figures are taken over the others.
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { fileURLToPath } from 'node:url'
import { appBinary, appDataDir, startDriven, waitUntil } from '../../tests/e2e/lib/app.js'
import { startSandbox } from '../../tests/e2e/lib/sandbox.js'
import { processTree } from '../shell/tree_memory.js'

const [bareWindow, pageDir] = process.argv.slice(2)
// The smoke round only shows that every part still runs: one start, one pair of short CPU rounds and
// a short redrawing round.
const SMOKE = process.env.QUILLORA_BENCH_SMOKE === '1'
const ROUNDS = SMOKE ? 1 : 5
const CPU_ROUNDS = SMOKE ? 1 : 3
const ACCOUNTS = 20
const DOWNLOADS = SMOKE ? 2 : 8
const MEASURE_S = SMOKE ? 2 : 20
// Each archive takes this long, well inside the transfer's 30-second limit.
const DOWNLOAD_S = SMOKE ? 8 : 25
// A start whose page has not drawn by then is a failed start.
const START_BOUND_MS = 90000
const SHOP = '青柠手作旗舰店'
const dataDir = path.join(appDataDir, 'vyn_data')
const downloadDir = path.join(process.env.HOME, 'Downloads', 'bench')
const TICKS_PER_S = 100

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const met = (ok) => (ok ? 'met' : 'NOT met')
const seconds = (value) => (value === undefined ? '-' : `${value.toFixed(3)} s`)
const ratio = (a, b) => (a === undefined || b === undefined ? '-' : `${(a / b).toFixed(2)}x`)
const firstLine = (failure) => String(failure?.message ?? failure).split('\n')[0]

// Tokens saved before the cipher existed were stored as Base64 of their URI-encoded text, and the
// application still reads them: the bench needs no copy of the build's passphrase.
const legacyText = (token) => Buffer.from(encodeURIComponent(token)).toString('base64')

function account(nick, sellerId, tokens) {
  return {
    nick, type: 'tb', seller_id: sellerId, expires_in: 7200, app_key: 'sandbox-app', token: legacyText('code'),
    access_token: legacyText(tokens.access_token), refresh_token: legacyText(tokens.refresh_token),
    token_type: 'Bearer', lastLoginTime: Date.now(),
  }
}

function writeAccounts(records) {
  fs.mkdirSync(dataDir, { recursive: true })
  const file = { currentAccount: Object.fromEntries(records.map((record) => [`${record.nick}_tb`, record])) }
  fs.writeFileSync(path.join(dataDir, 'accounts.json'), JSON.stringify(file, null, 2))
  fs.writeFileSync(path.join(dataDir, 'download_config.json'), JSON.stringify({ default: { history: [] } }, null, 2))
}

async function stopped(driven) {
  await driven.stop()
  // The next start must not meet this one as the running primary instance.
  await waitUntil(() => !driven.isRunning(), 10000)
}

// Answers "drawn" once the cards are there and two frames have come after them, or what was missing
// once the bound is reached: a window whose frames never come must not hold the round.
const DRAWN = `
  const [count, boundMs, done] = arguments
  const end = performance.now() + boundMs
  let answered = false
  const answer = (text) => { if (!answered) { answered = true; done(text) } }
  const check = () => {
    const cards = document.querySelectorAll('.account-card').length
    if (cards === count) {
      requestAnimationFrame(() => requestAnimationFrame(() => answer('drawn')))
      setTimeout(() => answer(count + ' cards, but no frame came within ' + boundMs / 1000 + ' s'), Math.max(0, end - performance.now()))
    } else if (performance.now() > end) {
      answer(cards + ' of ' + count + ' cards within ' + boundMs / 1000 + ' s')
    } else {
      setTimeout(check, 5)
    }
  }
  check()`

// A start whose driver call failed part-way leaves its program running, known only by the PID its
// wrapper wrote: it is ended, so that the next start does not meet it as the running primary instance.
async function endLeftover(name) {
  const pidFile = path.join(process.env.QUILLORA_E2E_TMP, `${name}.pid`)
  if (!fs.existsSync(pidFile)) return
  const pid = Number(fs.readFileSync(pidFile, 'utf8'))
  const running = () => {
    try {
      return !/^State:\s*Z/m.test(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))
    } catch {
      return false
    }
  }
  for (const signal of ['SIGTERM', 'SIGKILL']) {
    if (!running()) return
    process.kill(pid, signal)
    if (await waitUntil(() => !running(), 5000)) return
  }
}

// One start, bounded: {seconds} from before the start to `ready` answering "drawn", or {failure}.
async function timedStart(name, binary, args, ready) {
  const started = performance.now()
  let driven
  try {
    driven = await startDriven(name, binary, args)
  } catch (failure) {
    await endLeftover(name)
    return { failure: `no start: ${firstLine(failure)}` }
  }
  try {
    const answer = await ready(driven)
    return answer === 'drawn' ? { seconds: (performance.now() - started) / 1000 } : { failure: answer }
  } catch (failure) {
    return { failure: firstLine(failure) }
  } finally {
    await stopped(driven)
  }
}

async function startUpRound(round) {
  const app = await timedStart(`bench-pages-start-app-${round}`, appBinary, ['--automation'], async (driven) => {
    await driven.session.setTimeouts({ script: START_BOUND_MS + 10000 })
    return driven.session.executeAsync(DRAWN, [ACCOUNTS, START_BOUND_MS])
  })
  // The bare window has drawn what it shows once its page has loaded, which the start waits for.
  const bare = await timedStart(`bench-pages-start-bare-${round}`, bareWindow, [pageDir, '--automation'], async () => 'drawn')
  return { app, bare }
}

// User and system time of the process tree, in clock ticks, counted per process id.
function cpuTicks(root) {
  const ticks = new Map()
  for (const pid of processTree(root)) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')
      ticks.set(pid, Number(fields[11]) + Number(fields[12]))
    } catch {
      // Gone meanwhile.
    }
  }
  return ticks
}

const elapsedTicks = (before, after) => [...after].reduce((sum, [pid, t]) => sum + t - (before.get(pid) ?? 0), 0)

async function usePage(app, wanted) {
  for (const handle of await app.session.send('GET', '/window/handles')) {
    await app.session.send('POST', '/window', { handle })
    if (wanted(await app.session.execute('return location.hash'))) return
  }
  throw new Error('no such page')
}

const QUEUE = `
  const [downloads, done] = arguments
  const post = (cmd, args) => window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args })).then(JSON.parse)
  const store = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('download')
  ;(async () => {
    for (const d of downloads) {
      const id = await post('add_download_task', { url: d.url, fileNameDown: d.fileName, userinfo: d.userinfo, saveDir: d.saveDir })
      store.addTask({ id, orderId: d.orderId, fileName: d.fileName, url: d.url, userinfo: d.userinfo })
      await post('start_download', { taskId: id })
    }
  })().then(() => done(true), (failure) => done(String(failure)))`

// The order page's way of queueing: the native task, then the store's.
async function queueDownloads(app, downloads) {
  const answer = await app.session.executeAsync(QUEUE, [downloads])
  if (answer !== true) throw new Error(`queueing failed: ${answer}`)
}

async function clickWhenShown(app, css) {
  const shown = await waitUntil(() => app.session.execute(
    'const e = document.querySelector(arguments[0]); if (!e) return false; e.click(); return true', [css]), 20000, 100)
  if (!shown) throw new Error(`${css} never showed`)
}

async function cpuRound(name, sandbox, downloads, withPages) {
  const app = await startDriven(name, appBinary, ['--automation'])
  try {
    if (!(await waitUntil(() => app.session.execute("return document.querySelectorAll('.account-card').length === 1"), 20000, 100))) {
      throw new Error('the account page never showed the account')
    }
    if (!(await waitUntil(async () => (await app.session.send('GET', '/window/handles')).length === 2, 20000, 100))) {
      throw new Error('the float window never opened')
    }
    if (withPages) {
      const { nick, type, seller_id } = downloads[0].userinfo
      await app.session.execute("localStorage.setItem('currentAccount', arguments[0]); location.hash = '#/mainApp'",
        [JSON.stringify({ nick, type, seller_id })])
      await clickWhenShown(app, "li[data-type='downloadList']")
      await clickWhenShown(app, '.tab-button')
      await usePage(app, (hash) => hash === '#/float')
      await clickWhenShown(app, '.ball-content')
      if (!(await waitUntil(() => app.session.execute("return document.querySelector('.expanded-panel') !== null"), 10000, 100))) {
        throw new Error('the float ball never expanded')
      }
      await usePage(app, (hash) => hash !== '#/float')
    } else {
      // The float page taken down: its listeners end with it, the window stays empty.
      await usePage(app, (hash) => hash === '#/float')
      if (!(await waitUntil(() => app.session.execute("return document.querySelector('.float-ball') !== null"), 20000, 100))) {
        throw new Error('the float ball never showed')
      }
      await app.session.execute("document.querySelector('#app').__vue_app__.unmount()")
      await usePage(app, (hash) => hash !== '#/float')
    }
    await queueDownloads(app, downloads)
    await sleep(1000)
    const before = cpuTicks(app.pid)
    await sleep(MEASURE_S * 1000)
    const seconds = elapsedTicks(before, cpuTicks(app.pid)) / TICKS_PER_S
    const shown = withPages ? await app.session.execute("return document.querySelectorAll('.el-table__row').length") : 0
    if (withPages && shown !== DOWNLOADS) throw new Error(`the download list shows ${shown} rows, not ${DOWNLOADS}`)
    sandbox.faults.clear()
    return seconds
  } finally {
    await stopped(app)
  }
}

const loadAtStart = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')

// (1) Twenty accounts on the account page; nothing needs the sandbox.
writeAccounts(Array.from({ length: ACCOUNTS }, (_, i) =>
  account(`基准店铺${String(i + 1).padStart(2, '0')}`, String(3300000000 + i), { access_token: `a${i}`, refresh_token: `r${i}` })))
if (!SMOKE) await startUpRound('warm-up')
const rounds = []
for (let round = 1; round <= ROUNDS; round++) rounds.push(await startUpRound(round))
const startsDone = (side) => rounds.map((r) => r[side].seconds).filter((value) => value !== undefined)
const startsFailed = (side) => rounds.flatMap((r, i) => (r[side].failure ? [`round ${i + 1}: ${r[side].failure}`] : []))
const appStart = median(startsDone('app'))
const bareStart = median(startsDone('bare'))

// (2) One shop's archives, each slowed down to last DOWNLOAD_S seconds.
const sandbox = await startSandbox({ cacheDir: process.env.QUILLORA_SANDBOX_CACHE })
const shop = sandbox.state.shopByNick(SHOP)
const tokens = sandbox.tokens.issueTokens(shop.profile.seller_id)
writeAccounts([account(SHOP, shop.profile.seller_id, tokens)])
fs.mkdirSync(downloadDir, { recursive: true })
const userinfo = { nick: SHOP, type: 'tb', seller_id: shop.profile.seller_id }
const archives = shop.orders.map((order) => ({ order, file: sandbox.state.orderArchive(order.tid) })).filter(({ file }) => file).slice(0, DOWNLOADS)
const arm = () => {
  for (const { order, file } of archives) {
    sandbox.faults.slowDown(`/api/zip/${order.tid}.zip`, Math.ceil(fs.statSync(file).size / DOWNLOAD_S))
  }
}
const downloads = (round) => archives.map(({ order }) => ({
  url: `${sandbox.settings.VUE_APP_BASE_API}/zip/${order.tid}.zip`, fileName: `${round}_${order.tid}.zip`, orderId: order.tid,
  userinfo, saveDir: downloadDir,
}))
const cpu = { pages: [], none: [], failures: [] }
// A round that fails is reported and left out; the next one starts afresh.
async function measured(name, list, round, withPages) {
  arm()
  try {
    list.push(await cpuRound(name, sandbox, downloads(round), withPages))
  } catch (failure) {
    cpu.failures.push(`${name}: ${firstLine(failure)}`)
  }
}
try {
  for (let round = 1; round <= CPU_ROUNDS; round++) {
    await measured(`bench-pages-cpu-pages-${round}`, cpu.pages, `p${round}`, true)
    await measured(`bench-pages-cpu-none-${round}`, cpu.none, `n${round}`, false)
  }
} finally {
  await sandbox.stop()
}
const pagesCpu = median(cpu.pages)
const noneCpu = median(cpu.none)

// (3) The bare window on a page of one box, still and then redrawn as often as the pages redraw progress.
const REDRAWS_PER_S = 4
const floorPage = fileURLToPath(new URL('./redraw_floor', import.meta.url))
// The bare window draws as the application does: without compositing where no render node exists.
const renderNode = (() => {
  try {
    return fs.readdirSync('/dev/dri').some((name) => name.startsWith('renderD'))
  } catch {
    return false
  }
})()
const floorEnv = renderNode ? {} : { WEBKIT_DISABLE_COMPOSITING_MODE: '1', WEBKIT_DISABLE_DMABUF_RENDERER: '1' }
async function redrawFloor() {
  const bare = await startDriven('bench-pages-redraw-floor', bareWindow, [floorPage, '--automation'], { env: floorEnv })
  const measure = async () => {
    await sleep(1000)
    const before = cpuTicks(bare.pid)
    await sleep(MEASURE_S * 1000)
    return elapsedTicks(before, cpuTicks(bare.pid)) / TICKS_PER_S
  }
  try {
    const still = await measure()
    await bare.session.execute('window.startRedrawing(arguments[0])', [1000 / REDRAWS_PER_S])
    return { still, redrawing: await measure() }
  } finally {
    await stopped(bare)
  }
}
const floor = await redrawFloor().catch((failure) => ({ failure: firstLine(failure) }))

if (SMOKE) console.log('smoke round (QUILLORA_BENCH_SMOKE=1): one start, one pair of short CPU rounds and a short redrawing round, the figures mean nothing')
console.log(`pages benchmark: ${appBinary}`)
console.log(`load average at start ${loadAtStart} on ${os.availableParallelism()} cores`)
console.log('')
const everyStart = startsFailed('app').length === 0 && startsFailed('bare').length === 0
console.log(`start-up, process start to the account page drawn with ${ACCOUNTS} accounts (median of the starts that drew,`)
console.log(`  of ${ROUNDS}${SMOKE ? '' : ', after a warm-up'}), against a bare GTK 3 + WebKitGTK window's load finished, both started`)
console.log(`  through WebDriver; a start not drawn within ${START_BOUND_MS / 1000} s is a failed start`)
console.log(`  application ${seconds(appStart)} (${startsDone('app').length} of ${ROUNDS} drew)` +
  `   bare window ${seconds(bareStart)} (${startsDone('bare').length} of ${ROUNDS} loaded)   ratio ${ratio(appStart, bareStart)}` +
  `   goal within 1.5x with every start drawn: ${met(everyStart && appStart <= 1.5 * bareStart)}`)
for (const [side, name] of [['app', 'application'], ['bare', 'bare window']]) {
  for (const failure of startsFailed(side)) console.log(`  failed start of the ${name}, ${failure}`)
}
console.log(`CPU time of the application's processes over ${MEASURE_S} s of ${DOWNLOADS} downloads at ${DOWNLOAD_S} s each` +
  ` (median of the rounds that ran, ${cpu.pages.length} and ${cpu.none.length} of ${CPU_ROUNDS})`)
console.log(`  float ball expanded, download list open ${seconds(pagesCpu)}   no page listening ${seconds(noneCpu)}` +
  `   ratio ${ratio(pagesCpu, noneCpu)}   goal within 1.3x with every round run: ${met(cpu.failures.length === 0 && pagesCpu <= 1.3 * noneCpu)}`)
for (const failure of cpu.failures) console.log(`  failed round ${failure}`)
if (floor.failure) {
  console.log(`redrawing alone, in the bare window: failed, ${floor.failure}`)
} else {
  const added = floor.redrawing - floor.still
  console.log(`redrawing alone: the bare window (${renderNode ? 'compositing' : 'no compositing, as the application without a render node'}),` +
    ` its page changing one 20 x 20 px box ${REDRAWS_PER_S} times a second, takes`)
  console.log(`  ${seconds(added)} over ${MEASURE_S} s above its page standing still (${seconds(floor.still)}),` +
    ` ${(added * 1000 / (REDRAWS_PER_S * MEASURE_S)).toFixed(1)} ms a redraw; the goal above leaves both pages together` +
    ` ${seconds(noneCpu === undefined ? undefined : 0.3 * noneCpu)}`)
}
console.log('')
console.log('method: every program on the same fresh desktop (Xvfb, openbox, xcompmgr, session bus); the downloads are')
console.log('queued from the main page the way the order page queues them (native task, then store task), and the')
console.log(`file host sends each archive at its size / ${DOWNLOAD_S} bytes a second. "No page listening": the float page`)
console.log('unmounted and the main window on the account page; the root component\'s own listener runs in both.')
