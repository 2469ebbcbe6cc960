// The application started as a seller starts it: the binary launched directly, without WebDriver, on
// a busy machine. Window "main" must be mapped and painted at every start, and a launch must bring it
// back when it was closed.
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { after, before, test } from 'node:test'
import net from 'node:net'
import { launchApp, outputDir, startApp, waitUntil } from './lib/app.js'
import { FLOAT_PAGE, usePage } from './lib/front_end.js'
import { clientNamed, closeThroughWindowManager } from './lib/x11.js'

const STARTS = 30
// A window that painted its page shows far more colours than a flat or black one (1 or 2).
const PAINTED_COLOURS = 16

let load = []

// Busy loops beside the starts, each ending by itself after `seconds` should the suite stop early.
function startLoad(count, seconds) {
  const loop = `const end = Date.now() + ${seconds * 1000}; while (Date.now() < end) {}`
  return Array.from({ length: count }, () => spawn(process.execPath, ['-e', loop], { stdio: 'ignore' }))
}

function stopLoad() {
  for (const child of load) {
    if (child.exitCode === null && child.signalCode === null) process.kill(child.pid, 'SIGKILL')
  }
  load = []
}

// The number of colours in the window's area of the screen.
function coloursIn({ x, y, width, height }, file) {
  const crop = `${width}x${height}+${x}+${y}`
  const png = execFileSync('import', ['-window', 'root', '-crop', crop, 'png:-'], { maxBuffer: 256 * 1024 * 1024 })
  if (file) fs.writeFileSync(file, png)
  return Number(execFileSync('convert', ['png:-', '-format', '%k', 'info:'], { input: png, encoding: 'utf8' }))
}

// Windows of the instance before may still be going away while the list is read: read it again.
function mainWindow() {
  try {
    return clientNamed('Quillora')
  } catch {
    return undefined
  }
}

// A new start is the primary instance only once the last one has left the session bus.
function busNameFree() {
  const answer = execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus',
    '--object-path', '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', 'com.quillora.desktop'],
  { encoding: 'utf8' })
  return answer.includes('false')
}

async function mappedAndPainted(file) {
  const started = Date.now()
  const mapped = await waitUntil(() => mainWindow()?.mapped, 30000, 100)
  const mappedMs = Date.now() - started
  if (!mapped) return { mapped: false, colours: 0, mappedMs }
  // A machine this busy may take many seconds to draw a page; a window that never paints stays flat.
  let colours = 0
  await waitUntil(() => {
    const main = mainWindow()
    colours = main ? coloursIn(main) : 0
    return colours > PAINTED_COLOURS
  }, 90000, 250)
  if (file || colours <= PAINTED_COLOURS) coloursIn(mainWindow(), file ?? path.join(outputDir, 'plain-start-flat.png'))
  return { mapped: true, colours, mappedMs, paintedMs: Date.now() - started }
}

before(() => {
  // About one busy core in two, for at most as long as the starts can take.
  load = startLoad(Math.max(2, Math.floor(os.availableParallelism() / 2)), STARTS * 20)
})

after(stopLoad)

test(`window "main" is mapped and painted at each of ${STARTS} plain starts on a busy machine`, async () => {
  const failed = []
  for (let i = 0; i < STARTS; ++i) {
    assert.ok(await waitUntil(busNameFree, 10000, 100), 'the instance before still holds the bus name')
    const app = launchApp(`plain-start-${i}`)
    try {
      const seen = await mappedAndPainted(i === 0 ? path.join(outputDir, 'plain-start-main.png') : null)
      console.log(`start ${i}: ${JSON.stringify(seen)}`)
      if (!seen.mapped || seen.colours <= PAINTED_COLOURS) failed.push({ start: i, ...seen })
    } finally {
      process.kill(app.pid, 'SIGTERM')
      await app.end()
    }
  }
  assert.deepEqual(failed, [], `starts without a painted main window: ${JSON.stringify(failed)}`)
})

// Stands in for the order server: keeps what the page sends it and answers every line with success.
function recordingOrderServer() {
  const received = []
  const server = net.createServer((socket) => {
    socket.on('data', (chunk) => {
      received.push(chunk.toString('utf8'))
      for (const _ of chunk.toString('utf8').matchAll(/\n/g)) socket.write('{"data":{"success":true,"data":{}}}\n')
    })
    socket.on('error', () => {})
  })
  return new Promise((resolve) => server.listen(9000, '127.0.0.1', () => resolve({ received, server })))
}

test('with both windows closed, a launch makes window "main" again and its page gets the launch\'s link', async () => {
  const { received, server } = await recordingOrderServer()
  const app = await startApp('plain-start-reopen')
  try {
    assert.ok(await waitUntil(() => clientNamed('悬浮球')?.mapped && mainWindow()?.mapped, 30000), 'the windows did not show')
    // The seller closes window "main" through the window manager, and the float ball with its own button.
    // The close goes to window "main" itself: a key would go to whichever window took the focus last.
    closeThroughWindowManager(mainWindow().id)
    assert.ok(await waitUntil(() => !mainWindow(), 10000), 'window "main" did not close')
    await usePage(app, FLOAT_PAGE)
    const hidden = await app.invoke('plugin:window|hide', { label: 'float' })
    assert.deepEqual(hidden, { ok: true, value: 'null' })
    assert.ok(await waitUntil(() => !clientNamed('悬浮球'), 10000), 'the float window did not hide')
    assert.ok(app.isRunning(), 'the application ended with its windows')

    const link = 'quillora://callback?nick=reopened&token=reopen-code&type=tb&seller_id=7'
    const second = launchApp('plain-start-reopen-launch', [link])
    assert.ok(await waitUntil(() => !second.isRunning(), 20000), 'the launch did not hand over and end')
    const seen = await mappedAndPainted(path.join(outputDir, 'plain-start-reopened.png'))
    assert.ok(seen.mapped && seen.colours > PAINTED_COLOURS, `window "main" did not come back: ${JSON.stringify(seen)}`)
    assert.ok(await waitUntil(() => received.join('').includes('reopen-code'), 30000),
      `the new page did not exchange the link's code: ${JSON.stringify(received)}`)
  } finally {
    server.close()
    await app.stop()
  }
})
