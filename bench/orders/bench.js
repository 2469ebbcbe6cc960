// Runs on the desktop of tests/e2e/lib/desktop:  node bench.js
import fs from 'node:fs'
import os from 'node:os'
import { createRequire } from 'node:module'
import { setTimeout as sleep } from 'node:timers/promises'
import { launchApp, startApp, waitUntil } from '../../tests/e2e/lib/app.js'
import { PageDriver } from '../../tests/e2e/lib/page_driver.js'
import { startSandbox } from '../../tests/e2e/lib/sandbox.js'
import { treeMemory } from '../shell/tree_memory.js'
import { plainClient } from './plain_client.js'

const require = createRequire(import.meta.url)
const { signIn, signInLink } = require('../../sandbox/testing/helpers.js')

const SHOP = '2201000001'
// The smoke round only shows that every part still runs: one warm round, one short memory round.
const SMOKE = process.env.QUILLORA_BENCH_SMOKE === '1'
const ROUNDS = SMOKE ? 1 : 5
const RELOADS = SMOKE ? 2 : 30
// Memory moves with the web process's collections: the growth is taken over several rounds of
// reloads, one after another, and the goal holds only when it holds in each.
const MEMORY_ROUNDS = SMOKE ? 1 : 3
const SETTLE_MS = SMOKE ? 500 : 3000
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`
const signedMb = (bytes) => `${bytes < 0 ? '−' : '+'}${mb(Math.abs(bytes))}`
const met = (ok) => (ok ? 'met' : 'NOT met')

// In the page: the entry is chosen, the first page drawn, 100 a page chosen, every card opened,
// and then every picture tile and item picture loaded. Answers the seconds from the choice.
const DRAW_100 = `
  const wait = (test) => new Promise((resolve, reject) => {
    const end = performance.now() + 120000
    const poll = () => (test() ? resolve() : performance.now() > end ? reject(new Error('timed out')) : setTimeout(poll, 5))
    poll()
  })
  const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
  const idle = () => !document.querySelector('.el-loading-mask')
  const started = performance.now()
  ;(async () => {
    document.querySelector('.nav_menu_item[data-type="order"]').click()
    await wait(() => document.querySelectorAll('.order-card').length === 15 && idle())
    const sizes = [...document.querySelectorAll('.pager .el-select-dropdown__item')]
    if (sizes.length === 0) document.querySelector('.pager .el-select__wrapper').click()
    await wait(() => document.querySelectorAll('.el-select-dropdown__item').length > 0)
    ;[...document.querySelectorAll('.el-select-dropdown__item')].find((e) => e.textContent.trim() === '100条/页').click()
    await wait(() => document.querySelectorAll('.order-card').length === 100 && idle())
    for (const toggle of document.querySelectorAll('.order-card .expand')) toggle.click()
    await frames()
    // A shimmer stands for a picture list not yet answered, a spinner for a picture not yet loaded.
    await wait(() => {
      if (document.querySelector('.shimmer, .spinner')) return false
      // An open card may draw its lines some tasks after its click.
      if ([...document.querySelectorAll('.order-card')].some((c) => c.querySelector('.arrow:not(.collapsed)') && !c.querySelector('.line-item'))) return false
      const pictures = [...document.querySelectorAll('.tile img, .item-picture img')]
      return pictures.length > 0 && pictures.every((img) => img.complete)
    })
    await frames()
    return { seconds: (performance.now() - started) / 1000, cards: document.querySelectorAll('.order-card').length,
      tiles: document.querySelectorAll('.tile img').length }
  })().then((result) => { window.__benchResult = result }, (failure) => { window.__benchResult = { error: String(failure) } })`

// The same exchanges through the application's own channel from a bare page script, as the page
// sends them (the list, then every line's picture list at once), with nothing drawn.
const CHANNEL_ONLY = `
  const [token, host, port] = arguments
  const exchange = (command, data) => window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({
    cmd: 'tcp_request_command',
    args: { api: { command: 'tcp_send', data: { host, port, request_data: JSON.stringify({ command, token, data }), read_timeout: 10 } } },
  })).then((text) => JSON.parse(JSON.parse(text).data.response).data)
  const query = (size) => ({ page_no: 1, page_size: size, status: '', start_created: '', end_created: '',
    download_img: '', seller_flag: '', custom_tools: '', vyn_text: '', exportmemo: '' })
  const pictureLists = (orders) => Promise.all(orders.flatMap((o) => o.orders ?? []).map((line) => {
    let pic = []
    try { pic = JSON.parse(line.customization).pic ?? [] } catch {}
    return pic.length ? exchange('TRADE_IMG_LIST', { url_list: pic.map((p) => p.url) }) : null
  }))
  const started = performance.now()
  ;(async () => {
    for (const size of [15, 100]) await pictureLists((await exchange('GET_TRADES_SOLD_NEW', query(size))).data.order_list)
    return { seconds: (performance.now() - started) / 1000 }
  })().then((result) => { window.__benchResult = result }, (failure) => { window.__benchResult = { error: String(failure) } })`

// Choosing the entry again, as a seller reloads the page; answers once its 15 orders are drawn.
const RELOAD = `
  const idle = () => !document.querySelector('.el-loading-mask')
  document.querySelector('.nav_menu_item[data-type="order"]').click()
  const poll = () => (document.querySelectorAll('.order-card').length === 15 && idle() ? (window.__benchResult = true) : setTimeout(poll, 10))
  setTimeout(poll, 150)`

// Starts a page script that leaves its answer in window.__benchResult, and waits for it there:
// no script call stays open while the page is rebuilt.
async function inPage(session, script, args = []) {
  await session.execute('window.__benchResult = null')
  await session.execute(script, args)
  let result = null
  const answered = await waitUntil(async () => (result = await session.execute('return window.__benchResult')) !== null, 180000, 50)
  if (!answered) throw new Error('the page script never answered')
  return result
}

const loadAtStart = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')
const sandbox = await startSandbox()
const app = await startApp('bench-orders')
let result
try {
  const page = new PageDriver(app.session)
  await app.session.setTimeouts({ script: 300000 })
  const link = await signInLink(sandbox.settings, SHOP)
  await launchApp('bench-orders-deep-link', [link.href]).end(10000)
  await page.click('.account-card .el-button', { text: '订单管理' })
  await page.find('.order-card', {}, 30000)
  await page.settled()

  // The first round finds no picture in the webview's cache; later rounds find them there, while
  // the plain client fetches every picture every time.
  const pageRounds = []
  const peerRounds = []
  const channelRounds = []
  const token = (await signIn(sandbox, SHOP)).access_token
  for (let round = 0; round <= ROUNDS; round++) {
    const drawn = await inPage(app.session, DRAW_100)
    if (drawn.error || drawn.cards !== 100) throw new Error(`page round ${round}: ${JSON.stringify(drawn)}`)
    pageRounds.push(drawn.seconds)
    peerRounds.push(await plainClient(sandbox.settings.ORDER_SERVER_PORT, token))
    const channel = await inPage(app.session, CHANNEL_ONLY, [token, sandbox.settings.ORDER_SERVER_HOST, sandbox.settings.ORDER_SERVER_PORT])
    if (channel.error) throw new Error(`channel round ${round}: ${channel.error}`)
    channelRounds.push(channel.seconds)
    result = drawn
  }

  const reload = () => inPage(app.session, RELOAD)
  await reload()
  await sleep(SETTLE_MS)
  const first = treeMemory(app.pid)
  const growth = []
  let latest = first
  for (let round = 0; round < MEMORY_ROUNDS; round++) {
    for (let i = 0; i < RELOADS; i++) await reload()
    await sleep(SETTLE_MS)
    const after = treeMemory(app.pid)
    growth.push(after.bytes - latest.bytes)
    latest = after
  }

  const [coldPage, ...warmPage] = pageRounds
  const [coldPeer, ...warmPeer] = peerRounds
  if (SMOKE) console.log('smoke round (QUILLORA_BENCH_SMOKE=1): one warm round, one short memory round, the figures mean nothing')
  console.log(`order page benchmark: ${process.env.QUILLORA_APP}, shop of 150 orders in the sandbox`)
  console.log(`load average at start ${loadAtStart} on ${os.availableParallelism()} cores`)
  console.log('')
  console.log(`choosing the order entry to 100 orders drawn, every card open and every picture loaded`)
  console.log(`(${result.tiles} picture tiles), against a plain client asking for the same replies and pictures`)
  console.log(`  first round, no picture cached  page ${coldPage.toFixed(3)} s   plain client ${coldPeer.toFixed(3)} s` +
    `   ratio ${(coldPage / coldPeer).toFixed(2)}x   goal within 2x: ${met(coldPage <= 2 * coldPeer)}`)
  console.log(`  median of the next ${ROUNDS}, pictures cached  page ${median(warmPage).toFixed(3)} s` +
    `   plain client ${median(warmPeer).toFixed(3)} s   ratio ${(median(warmPage) / median(warmPeer)).toFixed(2)}x`)
  console.log(`  the order server exchanges alone through the application's channel (no drawing, no pictures):` +
    ` median ${median(channelRounds).toFixed(3)} s; page against them ${(median(pageRounds) / median(channelRounds)).toFixed(2)}x`)
  console.log(`memory, PSS of the application's process tree ${SETTLE_MS / 1000} s after the page is drawn,` +
    ` ${MEMORY_ROUNDS} rounds of ${RELOADS} reloads one after another`)
  console.log(`  after the first load ${mb(first.bytes)}   after the last round ${mb(latest.bytes)}` +
    `   growth in all ${signedMb(latest.bytes - first.bytes)}`)
  console.log(`  growth per round ${growth.map(signedMb).join(', ')}` +
    `   (from ${signedMb(Math.min(...growth))} to ${signedMb(Math.max(...growth))})`)
  console.log(`  goal below 10 MB in every round: ${met(growth.every((bytes) => bytes < 10e6))}`)
  console.log('')
  console.log('method: the page is timed in the page itself from the click on the entry; the plain client asks')
  console.log('the same sandbox, on one connection, for the two lists and every TRADE_IMG_LIST the page sends,')
  console.log('then fetches the same item and customisation pictures six at a time.')
} finally {
  await app.stop()
  await sandbox.stop()
}
