// Runs on the desktop of tests/e2e/lib/desktop:  node bench.js
// The application sweeps one account of the sandbox's bulk shop by itself, as started: its own
// root component sets up the timer, and its own download listener marks and unpacks.
import { execFile } from 'node:child_process'
import fs from 'node:fs'
import path from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { promisify } from 'node:util'
import { appDataDir, startApp, waitUntil } from '../../tests/e2e/lib/app.js'
import { startSandbox } from '../../tests/e2e/lib/sandbox.js'
import { treeMemory } from '../shell/tree_memory.js'

// The smoke round only shows that the sweep still runs: a few orders.
const SMOKE = process.env.QUILLORA_BENCH_SMOKE === '1'
const ORDERS = SMOKE ? 5 : 200
const INTERVAL_S = 10
const NICK = '极速定制工坊'
const KEY = `${NICK}_tb`
const home = process.env.HOME
const appFolder = path.join(home, 'Downloads', 'sweep')
const peerFolder = path.join(home, 'Downloads', 'peer')

const note = (text) => process.stderr.write(`autodownload: ${text}\n`)
const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`

// Tokens saved before the cipher existed were stored as Base64 of their URI-encoded text, and the
// application still reads them: the bench needs no copy of the build's passphrase.
const legacyText = (token) => Buffer.from(encodeURIComponent(token)).toString('base64')

function writeAccount(sandbox) {
  const shop = sandbox.state.shopByNick(NICK)
  const tokens = sandbox.tokens.issueTokens(shop.profile.seller_id)
  const dataDir = path.join(appDataDir, 'vyn_data')
  fs.mkdirSync(dataDir, { recursive: true })
  const account = {
    nick: NICK, type: 'tb', seller_id: shop.profile.seller_id, expires_in: tokens.expires_in, app_key: tokens.app_key,
    token: legacyText('code'), access_token: legacyText(tokens.access_token), refresh_token: legacyText(tokens.refresh_token),
    token_type: 'Bearer', lastLoginTime: Date.now(),
  }
  fs.writeFileSync(path.join(dataDir, 'accounts.json'), JSON.stringify({ currentAccount: { [KEY]: account } }, null, 2))
  const settings = { autoDownloadEnabled: true, refreshInterval: INTERVAL_S, defaultDownloadPath: appFolder, lastDownloadPath: '', maxConcurrentDownloads: 3, history: [] }
  fs.writeFileSync(path.join(dataDir, 'download_config.json'), JSON.stringify({ default: { defaultDownloadPath: '', lastDownloadPath: '', maxConcurrentDownloads: 3, history: [] }, [KEY]: settings }, null, 2))
  return shop
}

const unpackedCount = (folder) => fs.readdirSync(folder, { withFileTypes: true }).filter((entry) => entry.isDirectory()).length
const archivesLeft = (folder) => fs.readdirSync(folder).filter((name) => name.endsWith('.zip')).length

async function sweep(sandbox, shop, firstTick) {
  fs.mkdirSync(appFolder, { recursive: true })
  const app = await startApp('bench-autodownload')
  note('application started; waiting for its first tick')
  let peak = 0
  let atTick = null
  let sampling = true
  const sampler = (async () => {
    while (sampling) {
      const { bytes } = treeMemory(app.pid)
      peak = Math.max(peak, bytes)
      if (atTick === null && firstTick.at !== null) atTick = bytes
      await sleep(100)
    }
  })()
  try {
    await app.session.execute(`localStorage.setItem('autoZipLoacl', JSON.stringify({ [arguments[0]]: true }))`, [KEY])
    let unpackedAt = null
    const done = () => {
      if (unpackedCount(appFolder) !== ORDERS || archivesLeft(appFolder) !== 0) return false
      unpackedAt ??= Date.now()
      return shop.orders.every((order) => order.imgdownload === true)
    }
    if (!(await waitUntil(done, 300000, 20))) {
      throw new Error(`sweep unfinished: ${shop.orders.filter((o) => o.imgdownload).length} marked, ${unpackedCount(appFolder)} unpacked, ${archivesLeft(appFolder)} archives left`)
    }
    const finished = Date.now()
    const since = (kind) => (lastSeen[kind] ? seconds(lastSeen[kind] - firstTick.at) : '-')
    note(`sweep done in ${seconds(finished - firstTick.at)}: last archive served ${since('archive')}, last mark ${since('DOWNLOAD_ORDER_PIC')}`)
    if (firstTick.at === null) throw new Error('no sweep reached the order server')
    return { ms: finished - firstTick.at, unpackedMs: unpackedAt - firstTick.at, peak, atTick }
  } finally {
    sampling = false
    await sampler
    await app.stop()
  }
}

const run = promisify(execFile)

// The sandbox serves from this process, so the peer's programs are awaited, never waited for in a block.
async function peer(sandbox, shop) {
  fs.mkdirSync(peerFolder, { recursive: true })
  const started = Date.now()
  for (const order of shop.orders) {
    const zip = path.join(peerFolder, `${order.tid}.zip`)
    await run('curl', ['-s', '-f', '--max-time', '30', '-o', zip, `${sandbox.settings.VUE_APP_BASE_API}/zip/${order.tid}.zip`])
    await run('unzip', ['-q', '-o', '-d', path.join(peerFolder, String(order.tid)), zip])
    fs.rmSync(zip)
  }
  return Date.now() - started
}

// The last moment the sandbox saw each kind of request, for the breakdown of the sweep.
const firstTick = { at: null }
const lastSeen = {}
const sandbox = await startSandbox({
  bulkOrders: ORDERS,
  cacheDir: process.env.QUILLORA_SANDBOX_CACHE,
  log: (line) => {
    if (firstTick.at === null && line.startsWith('📨')) firstTick.at = Date.now()
    const kind = /^📨 (\S+)/.exec(line)?.[1] ?? (line.includes('/zip/') ? 'archive' : 'other')
    lastSeen[kind] = Date.now()
  },
})
try {
  note('sandbox ready')
  const shop = writeAccount(sandbox)
  const app = await sweep(sandbox, shop, firstTick)
  note('curl + unzip')
  const peerMs = await peer(sandbox, shop)
  const ratio = app.ms / peerMs
  if (SMOKE) console.log('smoke round (QUILLORA_BENCH_SMOKE=1): a few orders, the figures mean nothing')
  console.log(`automatic sweep of ${ORDERS} packed orders (download, mark, unpack, delete archive)`)
  console.log(`  application, first tick to every archive downloaded, marked and unpacked: ${seconds(app.ms)}`)
  console.log(`    of which every archive downloaded and unpacked:                          ${seconds(app.unpackedMs)}`)
  console.log(`  curl + unzip, one after another:                                          ${seconds(peerMs)}`)
  console.log(`  ratio: ${ratio.toFixed(2)}x (aim: at or below 1.0x: ${ratio <= 1 ? 'met' : 'NOT met'}); downloaded and unpacked only: ${(app.unpackedMs / peerMs).toFixed(2)}x`)
  console.log(`  application peak memory (process tree PSS): ${mb(app.peak)}, ${mb(app.atTick ?? 0)} at the first tick`)
} finally {
  await sandbox.stop()
}
