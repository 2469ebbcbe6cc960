// Runs on the desktop of tests/e2e/lib/desktop:  node bench.js BARE_WINDOW PAGE_DIR
// (1) Start-up: process start to the account page drawn with 20 signed-in accounts, against the
//     bare window's load finished, both started through WebDriver the same way.
// (2) CPU time of the application's process tree over 20 s of eight slowed-down downloads, with the
//     float ball expanded and the download list open, against the same downloads with the float
//     page unmounted and the main window on the account page.
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { appBinary, appDataDir, startDriven, waitUntil } from '../../tests/e2e/lib/app.js'
import { startSandbox } from '../../tests/e2e/lib/sandbox.js'

const [bareWindow, pageDir] = process.argv.slice(2)
const ROUNDS = 5
const ACCOUNTS = 20
const DOWNLOADS = 8
const MEASURE_S = 20
// Each archive takes this long, well inside the transfer's 30-second limit.
const DOWNLOAD_S = 25
const SHOP = '青柠手作旗舰店'
const dataDir = path.join(appDataDir, 'vyn_data')
const downloadDir = path.join(process.env.HOME, 'Downloads', 'bench')
const TICKS_PER_S = 100

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const met = (ok) => (ok ? 'met' : 'NOT met')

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

const drawn = (count) => `
  const [count, done] = arguments
  const check = () => {
    if (document.querySelectorAll('.account-card').length === count) {
      requestAnimationFrame(() => requestAnimationFrame(() => done(true)))
    } else {
      setTimeout(check, 5)
    }
  }
  check()`

async function startUpRound(round) {
  let started = performance.now()
  const app = await startDriven(`bench-pages-start-app-${round}`, appBinary, ['--automation'])
  await app.session.executeAsync(drawn(ACCOUNTS), [ACCOUNTS])
  const appSeconds = (performance.now() - started) / 1000
  await stopped(app)

  started = performance.now()
  const bare = await startDriven(`bench-pages-start-bare-${round}`, bareWindow, [pageDir, '--automation'])
  const bareSeconds = (performance.now() - started) / 1000
  await stopped(bare)
  return { app: appSeconds, bare: bareSeconds }
}

function processTree(root) {
  const children = new Map()
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8')
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      if (!children.has(parent)) children.set(parent, [])
      children.get(parent).push(Number(entry))
    } catch {
      // Gone meanwhile.
    }
  }
  const tree = [root]
  for (let i = 0; i < tree.length; i++) tree.push(...(children.get(tree[i]) ?? []))
  return tree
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
    await waitUntil(() => app.session.execute("return document.querySelectorAll('.account-card').length === 1"), 20000, 100)
    await waitUntil(async () => (await app.session.send('GET', '/window/handles')).length === 2, 20000, 100)
    if (withPages) {
      const { nick, type, seller_id } = downloads[0].userinfo
      await app.session.execute("localStorage.setItem('currentAccount', arguments[0]); location.hash = '#/mainApp'",
        [JSON.stringify({ nick, type, seller_id })])
      await clickWhenShown(app, "li[data-type='downloadList']")
      await clickWhenShown(app, '.tab-button')
      await usePage(app, (hash) => hash === '#/float')
      await clickWhenShown(app, '.ball-content')
      await waitUntil(() => app.session.execute("return document.querySelector('.expanded-panel') !== null"), 10000, 100)
      await usePage(app, (hash) => hash !== '#/float')
    } else {
      // The float page taken down: its listeners end with it, the window stays empty.
      await usePage(app, (hash) => hash === '#/float')
      await waitUntil(() => app.session.execute("return document.querySelector('.float-ball') !== null"), 20000, 100)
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
await startUpRound('warm-up')
const rounds = []
for (let round = 1; round <= ROUNDS; round++) rounds.push(await startUpRound(round))
const appStart = median(rounds.map((r) => r.app))
const bareStart = median(rounds.map((r) => r.bare))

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
const cpu = { pages: [], none: [] }
try {
  for (let round = 1; round <= 3; round++) {
    arm()
    cpu.pages.push(await cpuRound(`bench-pages-cpu-pages-${round}`, sandbox, downloads(`p${round}`), true))
    arm()
    cpu.none.push(await cpuRound(`bench-pages-cpu-none-${round}`, sandbox, downloads(`n${round}`), false))
  }
} finally {
  await sandbox.stop()
}
const pagesCpu = median(cpu.pages)
const noneCpu = median(cpu.none)

console.log(`pages benchmark: ${appBinary}`)
console.log(`load average at start ${loadAtStart} on ${os.availableParallelism()} cores`)
console.log('')
console.log(`start-up, process start to the account page drawn with ${ACCOUNTS} accounts (median of ${ROUNDS}, after a warm-up),`)
console.log('  against a bare GTK 3 + WebKitGTK window\'s load finished, both started through WebDriver')
console.log(`  application ${appStart.toFixed(3)} s   bare window ${bareStart.toFixed(3)} s` +
  `   ratio ${(appStart / bareStart).toFixed(2)}x   goal within 1.5x: ${met(appStart <= 1.5 * bareStart)}`)
console.log(`CPU time of the application's processes over ${MEASURE_S} s of ${DOWNLOADS} downloads at ${DOWNLOAD_S} s each (median of 3)`)
console.log(`  float ball expanded, download list open ${pagesCpu.toFixed(2)} s   no page listening ${noneCpu.toFixed(2)} s` +
  `   ratio ${(pagesCpu / noneCpu).toFixed(2)}x   goal within 1.3x: ${met(pagesCpu <= 1.3 * noneCpu)}`)
console.log('')
console.log('method: every program on the same fresh desktop (Xvfb, openbox, xcompmgr, session bus); the downloads are')
console.log('queued from the main page the way the order page queues them (native task, then store task), and the')
console.log('file host sends each archive at its size / 25 bytes a second. "No page listening": the float page')
console.log('unmounted and the main window on the account page; the root component\'s own listener runs in both.')
