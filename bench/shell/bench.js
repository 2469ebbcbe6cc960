// Runs on the desktop of tests/e2e/lib/desktop:  node bench.js BARE_WINDOW LOAD_PROBE FLOAT_HOLD PAGE_DIR
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { fileURLToPath } from 'node:url'
import { FLOAT_WINDOW_OPTIONS } from '../../frontend/services/windowHelpers.js'
import { appBinary, launch, startDriven, waitUntil } from '../../tests/e2e/lib/app.js'
import { clientNamed } from '../../tests/e2e/lib/x11.js'
import { processTree, treeMemory } from './tree_memory.js'

const here = path.dirname(fileURLToPath(import.meta.url))
const [bareWindow, loadProbe, floatHold, pageDir] = process.argv.slice(2)
// The smoke round only shows that every part still runs: one round of each, few calls.
const SMOKE = process.env.QUILLORA_BENCH_SMOKE === '1'
const PAIRS = SMOKE ? 1 : 5
const SETTLE_MS = SMOKE ? 500 : 2000
const CALLS = SMOKE ? 100 : 2000
const BIG_READS = SMOKE ? 2 : 20
const loopFile = path.join(here, 'bridge_loop.js')

const median = (values) => quantile(values, 0.5)
function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
}
const ms = (value) => `${value.toFixed(3)} ms`
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`
const met = (ok) => (ok ? 'met' : 'NOT met')

// The same page script in either program, started through WebDriver the same way.
async function bridge(name, binary, args) {
  const driven = await startDriven(name, binary, args)
  try {
    await driven.session.setTimeouts({ script: 300000 })
    const result = await driven.session.executeAsync(`
      const [CALLS, BIG_READS, done] = arguments
      ;(async () => { ${fs.readFileSync(loopFile, 'utf8')} })().then(done, (failure) => done({ error: String(failure) }))`,
    [CALLS, BIG_READS])
    if (result.error || !result.correct) throw new Error(`${name}: wrong bridge result ${JSON.stringify(result).slice(0, 300)}`)
    return result
  } finally {
    await driven.stop()
  }
}

// Process start to the first load finished, then the tree's memory once the page has settled.
async function startUp(name, binary, args) {
  const started = process.hrtime.bigint()
  const run = launch(name, binary, args, { LD_PRELOAD: loadProbe })
  const finished = () => /load-probe: finished (\d+)/.exec(run.stderr())?.[1]
  try {
    if (!(await waitUntil(finished, 60000, 5))) throw new Error(`${name}: no load finished: ${run.stderr()}`)
    const seconds = Number(BigInt(finished()) - started) / 1e9
    await sleep(SETTLE_MS)
    return { seconds, ...treeMemory(run.pid) }
  } finally {
    await endTree(run)
  }
}

async function endTree(run) {
  const tree = processTree(run.pid)
  await run.end(0)
  // The next round must not meet this one's web processes, nor a running primary instance.
  await waitUntil(() => tree.every((pid) => !fs.existsSync(`/proc/${pid}`)), 10000)
}

// The application's tree with window "main" alone, then with the float window opened as the front end
// opens it: the pair of one round, measured back to back in one process tree. The page asks for its
// float window at start-up; the preloaded hold refuses that request, so "main alone" is main alone.
async function floatRound(name) {
  const driven = await startDriven(name, appBinary, ['--automation'], { env: { LD_PRELOAD: floatHold } })
  try {
    if (!(await waitUntil(() => driven.session.execute('return window.__benchFloatHeld === true'), 30000, 20))) {
      throw new Error(`${name}: the page never asked for its float window`)
    }
    await sleep(SETTLE_MS)
    if (clientNamed(FLOAT_WINDOW_OPTIONS.title)) throw new Error(`${name}: a float window opened although held back`)
    const alone = treeMemory(driven.pid)
    await driven.session.execute('window.__benchFloatAllowed = true')
    const created = await driven.invoke('plugin:webview|create_webview_window', { options: FLOAT_WINDOW_OPTIONS })
    if (!created.ok || !(await waitUntil(() => clientNamed(FLOAT_WINDOW_OPTIONS.title)?.mapped, 30000, 20))) {
      throw new Error(`${name}: no float window: ${JSON.stringify(created)}`)
    }
    await sleep(SETTLE_MS)
    return { alone, both: treeMemory(driven.pid) }
  } finally {
    await driven.session.delete().catch(() => {})
    await endTree(driven)
  }
}

// Other work on the machine moves every figure here: say how busy it was.
const loadAtStart = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')
const app = await bridge('bench-bridge-app', appBinary, ['--automation'])
const bare = await bridge('bench-bridge-bare', bareWindow, [pageDir, '--automation'])

// Paired rounds: the two programs back to back, the order turned each time, so a change in the
// machine's load falls on both alike and each pair's difference stands on its own.
const startApp = (name) => startUp(name, appBinary, [])
const startBare = (name) => startUp(name, bareWindow, [pageDir])
if (!SMOKE) {
  await startApp('bench-warm-up-app')
  await startBare('bench-warm-up-bare')
}
const pairs = []
for (let pair = 1; pair <= PAIRS; pair++) {
  const ours = pair % 2 ? await startApp(`bench-start-app-${pair}`) : null
  const peer = await startBare(`bench-start-bare-${pair}`)
  pairs.push({ app: ours ?? await startApp(`bench-start-app-${pair}`), bare: peer })
}
const rounds = { app: pairs.map((p) => p.app), bare: pairs.map((p) => p.bare) }
const floats = []
for (let round = 1; round <= PAIRS; round++) floats.push(await floatRound(`bench-float-${round}`))
const spread = (values) => `median ${mb(median(values))}, range ${mb(Math.min(...values))} to ${mb(Math.max(...values))}`

const appP50 = median(app.perCall)
const appStart = median(rounds.app.map((r) => r.seconds))
const bareStart = median(rounds.bare.map((r) => r.seconds))
const pssDifference = pairs.map((p) => p.app.bytes - p.bare.bytes)
const dirtyDifference = pairs.map((p) => p.app.privateDirtyBytes - p.bare.privateDirtyBytes)

if (SMOKE) console.log('smoke round (QUILLORA_BENCH_SMOKE=1): one round of each, the figures mean nothing')
console.log(`shell benchmark: ${appBinary} against a bare GTK 3 + WebKitGTK window showing the same built page`)
console.log(`load average at start ${loadAtStart} on ${os.availableParallelism()} cores;` +
  ` WEBKIT_DISABLE_DMABUF_RENDERER ${process.env.WEBKIT_DISABLE_DMABUF_RENDERER ? 'set' : 'not set'}` +
  ' (the application sets it for itself where the machine has no render node)')
console.log('')
console.log(`bridge, ${app.calls} sequential greet calls from the page (timed in batches of ${app.batch}:`)
console.log('  performance.now() is clamped to 1 ms in WebKitGTK; p99 is over batch averages)')
console.log(`  application   p50 ${ms(appP50)}  p99 ${ms(quantile(app.perCall, 0.99))}`)
console.log(`  bare handler  p50 ${ms(median(bare.perCall))}  p99 ${ms(quantile(bare.perCall, 0.99))}`)
console.log(`  ratio p50 ${(appP50 / median(bare.perCall)).toFixed(2)}x   goal p50 < 0.5 ms: ${met(appP50 < 0.5)}`)
console.log(`bridge, one ${mb(app.replyBytes)} reply (read_text_file of a 1 MiB accounts.json, median of ${app.bigReads.length})`)
console.log(`  application ${ms(median(app.bigReads))}   bare handler ${ms(median(bare.bigReads))}` +
  `   ratio ${(median(app.bigReads) / median(bare.bigReads)).toFixed(2)}x`)
console.log('')
console.log(`start-up, process start to the page's first load finished (median of ${PAIRS} paired rounds${SMOKE ? '' : ', after one warm-up each'})`)
console.log(`  application ${appStart.toFixed(3)} s   bare window ${bareStart.toFixed(3)} s` +
  `   ratio ${(appStart / bareStart).toFixed(2)}x   goal within 1.2x: ${met(appStart <= 1.2 * bareStart)}`)
console.log(`memory of the whole process tree ${SETTLE_MS / 1000} s after load finished, ${PAIRS} paired rounds`)
console.log(`  application  PSS ${spread(rounds.app.map((r) => r.bytes))}   private dirty ${spread(rounds.app.map((r) => r.privateDirtyBytes))}`)
console.log(`  bare window  PSS ${spread(rounds.bare.map((r) => r.bytes))}   private dirty ${spread(rounds.bare.map((r) => r.privateDirtyBytes))}`)
console.log(`  difference per pair  PSS ${spread(pssDifference)}   private dirty ${spread(dirtyDifference)}`)
console.log(`  goal within 40 MB: PSS ${met(median(pssDifference) <= 40e6)}, private dirty ${met(median(dirtyDifference) <= 40e6)}`)
const floatPss = floats.map((f) => f.both.bytes - f.alone.bytes)
const floatDirty = floats.map((f) => f.both.privateDirtyBytes - f.alone.privateDirtyBytes)
console.log(`the float window opened beside "main" (driven through WebDriver; ${PAIRS} rounds, each main alone, its page's`)
console.log('  own request for the float window held back, then both windows with the float window opened as the page opens it)')
console.log(`  web processes: ${floats[0].alone.webProcesses} with main alone, ${floats[0].both.webProcesses} with both windows`)
console.log(`  main alone   PSS ${spread(floats.map((f) => f.alone.bytes))}   private dirty ${spread(floats.map((f) => f.alone.privateDirtyBytes))}`)
console.log(`  both windows PSS ${spread(floats.map((f) => f.both.bytes))}   private dirty ${spread(floats.map((f) => f.both.privateDirtyBytes))}`)
console.log(`  added by the float window  PSS ${spread(floatPss)}   private dirty ${spread(floatDirty)}`)
console.log(`  goal both windows within 20 MB of main alone: PSS ${met(median(floatPss) <= 20e6)}, private dirty ${met(median(floatDirty) <= 20e6)}`)
console.log('')
console.log('method: both programs run on the same fresh desktop (Xvfb, openbox, xcompmgr, session bus), the')
console.log('application without --automation. Load finished is reported by a probe preloaded into either program')
console.log('(it hooks webkit_web_view_load_uri and watches load-changed), so neither needs code for it; the')
console.log('bridge is timed by the same page script in both, run through WebDriver; the bare window answers')
console.log('"ipc" with the same reply texts but no dispatch, no permission check and no file read.')
