// The body of an async function run inside the page: times the bridge with the page's own clock.
// WebKitGTK clamps performance.now() to whole milliseconds, so greet calls are timed in batches.
// CALLS (a multiple of BATCH) and BIG_READS are given by the caller.
const BATCH = 20
const GREETING = "Hello, Ann! You've been greeted from the native side!"

const ipc = (cmd, args) => window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args }))
const file = { path: 'vyn_data/accounts.json', options: { baseDir: 'AppData' } }
const contents = Array.from({ length: 1024 * 1024 }, (_, i) => String.fromCharCode(97 + (i % 26))).join('')

await ipc('plugin:fs|mkdir', { path: 'vyn_data', options: { baseDir: 'AppData', recursive: true } })
// The page makes its own accounts file at its first start: wait for it, or it may replace ours.
for (let i = 0; i < 500 && !JSON.parse(await ipc('plugin:fs|exists', file)); i++) await new Promise((r) => setTimeout(r, 20))
await ipc('plugin:fs|write_text_file', { ...file, contents })
for (let i = 0; i < 100; i++) await ipc('greet', { name: 'Ann' })

let correct = true
const perCall = []
for (let batch = 0; batch < CALLS / BATCH; batch++) {
  const start = performance.now()
  for (let i = 0; i < BATCH; i++) {
    const reply = await ipc('greet', { name: 'Ann' })
    correct &&= reply === JSON.stringify(GREETING)
  }
  perCall.push((performance.now() - start) / BATCH)
}

const bigReads = []
let replyBytes = 0
for (let i = 0; i < BIG_READS; i++) {
  const start = performance.now()
  const reply = await ipc('plugin:fs|read_text_file', file)
  bigReads.push(performance.now() - start)
  replyBytes = reply.length
  correct &&= reply === JSON.stringify(contents)
}

return { calls: CALLS, batch: BATCH, perCall, bigReads, replyBytes, correct }
