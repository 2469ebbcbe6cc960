// Runs on the desktop of tests/e2e/lib/desktop:  node bench.js BARE_WINDOW LOAD_PROBE PAGE_DIR
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { fileURLToPath } from 'node:url'
import { appBinary, launch, startDriven, waitUntil } from '../../tests/e2e/lib/app.js'
import { processTree, treePssBytes } from './tree_memory.js'

const here = path.dirname(fileURLToPath(import.meta.url))
const [bareWindow, loadProbe, pageDir] = process.argv.slice(2)
const ROUNDS = 5
const SETTLE_MS = 2000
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
      const done = arguments[arguments.length - 1]
      ;(async () => { ${fs.readFileSync(loopFile, 'utf8')} })().then(done, (failure) => done({ error: String(failure) }))`)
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
    await sleep(SETTLE_MS)
    const memory = treePssBytes(run.pid)
    return { seconds: Number(BigInt(finished()) - started) / 1e9, ...memory }
  } finally {
    const tree = processTree(run.pid)
    await run.end(0)
    // The next round must not meet this one's web processes, nor a running primary instance.
    await waitUntil(() => tree.every((pid) => !fs.existsSync(`/proc/${pid}`)), 10000)
  }
}

// Other work on the machine moves every figure here: say how busy it was.
const loadAtStart = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')
const app = await bridge('bench-bridge-app', appBinary, ['--automation'])
const bare = await bridge('bench-bridge-bare', bareWindow, [pageDir, '--automation'])

const rounds = { app: [], bare: [] }
await startUp('bench-warm-up-app', appBinary, [])
await startUp('bench-warm-up-bare', bareWindow, [pageDir])
for (let round = 1; round <= ROUNDS; round++) {
  rounds.app.push(await startUp(`bench-start-app-${round}`, appBinary, []))
  rounds.bare.push(await startUp(`bench-start-bare-${round}`, bareWindow, [pageDir]))
}

const appP50 = median(app.perCall)
const appStart = median(rounds.app.map((r) => r.seconds))
const bareStart = median(rounds.bare.map((r) => r.seconds))
const appMemory = median(rounds.app.map((r) => r.bytes))
const bareMemory = median(rounds.bare.map((r) => r.bytes))

console.log(`shell benchmark: ${appBinary} against a bare GTK 3 + WebKitGTK window showing the same built page`)
console.log(`load average at start ${loadAtStart} on ${os.availableParallelism()} cores;` +
  ` WEBKIT_DISABLE_DMABUF_RENDERER ${process.env.WEBKIT_DISABLE_DMABUF_RENDERER ? 'set' : 'not set'}`)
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
console.log(`start-up, process start to the page's first load finished (median of ${ROUNDS}, after one warm-up each)`)
console.log(`  application ${appStart.toFixed(3)} s   bare window ${bareStart.toFixed(3)} s` +
  `   ratio ${(appStart / bareStart).toFixed(2)}x   goal within 1.2x: ${met(appStart <= 1.2 * bareStart)}`)
console.log(`memory, PSS of the whole process tree ${SETTLE_MS / 1000} s after load finished (median of ${ROUNDS})`)
console.log(`  application ${mb(appMemory)} (${rounds.app[0].processes} processes)` +
  `   bare window ${mb(bareMemory)} (${rounds.bare[0].processes} processes)`)
console.log(`  difference ${mb(appMemory - bareMemory)}   goal within 40 MB: ${met(appMemory - bareMemory <= 40e6)}`)
console.log('')
console.log('method: both programs run on the same fresh desktop (Xvfb, openbox, xcompmgr, session bus), the')
console.log('application without --automation. Load finished is reported by a probe preloaded into either program')
console.log('(it hooks webkit_web_view_load_uri and watches load-changed), so neither needs code for it; the')
console.log('bridge is timed by the same page script in both, run through WebDriver; the bare window answers')
console.log('"ipc" with the same reply texts but no dispatch, no permission check and no file read.')
