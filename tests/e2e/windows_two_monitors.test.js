// Two monitors side by side (Xorg's dummy driver): the monitor list, and windows moved, found and
// read on either monitor in physical pixels.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { appBinary, DrivenApp, outputDir, waitUntil } from './lib/app.js'
import { FLOAT_PAGE, MAIN_PAGE, postFromPage, usePage } from './lib/front_end.js'
import { startTwoMonitorDesktop } from './lib/two_monitors.js'
import { newSession } from './lib/webdriver.js'
import { clientNamed } from './lib/x11.js'

let desktop
let app

// The harness's own start-up, on this desktop's driver instead of the shared one.
async function startOnDesktop(name) {
  const logs = path.join(outputDir, 'logs')
  fs.mkdirSync(logs, { recursive: true })
  const files = { stdout: path.join(logs, `${name}.stdout`), stderr: path.join(logs, `${name}.stderr`) }
  const pidFile = path.join(process.env.QUILLORA_E2E_TMP, `${name}.pid`)
  const wrapper = path.join(process.env.QUILLORA_E2E_TMP, `${name}.sh`)
  fs.writeFileSync(wrapper, `#!/bin/sh\necho $$ > '${pidFile}'\nexec '${appBinary}' "$@" > '${files.stdout}' 2> '${files.stderr}'\n`,
    { mode: 0o755 })
  const session = await newSession(desktop.driverUrl, { 'webkitgtk:browserOptions': { binary: wrapper, args: ['--automation'] } })
  const driven = new DrivenApp(session, Number(fs.readFileSync(pidFile, 'utf8')), files)
  await session.setTimeouts({ script: 60000 })
  await session.executeAsync(`
    const done = arguments[0]
    if (document.readyState === 'complete') done()
    else window.addEventListener('load', () => done(), { once: true })`)
  return driven
}

before(async () => {
  desktop = await startTwoMonitorDesktop()
  process.env.DISPLAY = desktop.env.DISPLAY
  app = await startOnDesktop('windows-two-monitors')
  postFromPage(app)
})

after(async () => {
  await app?.stop()
  await desktop?.stop()
})

const bridge = async (cmd, args) => {
  const answer = await app.invoke(cmd, args)
  return answer.ok ? JSON.parse(answer.value) : { refused: answer.error }
}

const place = (monitor) => ({ ...monitor.position, ...monitor.size, scaleFactor: monitor.scaleFactor })

test('both monitors are listed in physical pixels, the primary one first', async () => {
  const monitors = await bridge('plugin:window|available_monitors')
  assert.deepEqual(monitors.map(place), [
    { x: 0, y: 0, width: 1920, height: 1080, scaleFactor: 1 },
    { x: 1920, y: 0, width: 1920, height: 1080, scaleFactor: 1 },
  ])
  assert.deepEqual(place(await bridge('plugin:window|primary_monitor')), place(monitors[0]))
  assert.deepEqual(place(await bridge('plugin:window|monitor_from_point', { x: 2000, y: 10 })), place(monitors[1]))
  assert.equal(await bridge('plugin:window|monitor_from_point', { x: 5000, y: 10 }), null)
})

test('the float window moves onto the second monitor and knows it is there', async () => {
  // The main page opened it at start-up.
  assert.ok(await waitUntil(() => clientNamed('悬浮球')?.mapped, 5000), 'no float window')
  await usePage(app, FLOAT_PAGE)
  try {
    assert.equal(await bridge('plugin:window|set_position', { value: { x: 2500, y: 300 } }), null)
    assert.ok(await waitUntil(() => clientNamed('悬浮球').x === 2500 && clientNamed('悬浮球').y === 300, 5000),
      `not at (2500, 300): ${JSON.stringify(clientNamed('悬浮球'))}`)
    assert.deepEqual(await bridge('plugin:window|outer_position'), { x: 2500, y: 300 })
    assert.deepEqual((await bridge('plugin:window|current_monitor')).position, { x: 1920, y: 0 })
  } finally {
    await usePage(app, MAIN_PAGE)
  }
  assert.equal(await bridge('update_float_position', { x: 1800, y: 500 }), null)
  assert.ok(await waitUntil(() => clientNamed('悬浮球').x === 1800, 5000), 'update_float_position did not cross back')
})
