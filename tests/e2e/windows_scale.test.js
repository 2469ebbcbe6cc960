// The float window and setWindowSize on a display scaled by 2 (GDK_SCALE=2): the float page sizes its
// window in logical pixels through setWindowSize; every size and position read back or set is physical.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { setWindowSize } from '../../frontend/services/windowHelpers.js'

let app
let lib

before(async () => {
  // The application under test is started through a wrapper that scales its display; the harness
  // reads the program to start when its modules load, so they are loaded after this.
  const real = process.env.QUILLORA_APP
  const scaled = path.join(process.env.QUILLORA_E2E_TMP, 'quillora-scale-2')
  fs.writeFileSync(scaled, `#!/bin/sh\nGDK_SCALE=2 exec '${real.replaceAll("'", `'\\''`)}' "$@"\n`, { mode: 0o755 })
  process.env.QUILLORA_APP = scaled
  const [appLib, frontEnd, x11] = await Promise.all([import('./lib/app.js'), import('./lib/front_end.js'), import('./lib/x11.js')])
  lib = { ...appLib, ...frontEnd, ...x11 }
  app = await lib.startApp('windows-scale-2')
  lib.postFromPage(app)
})

after(async () => {
  await app?.stop()
})

const bridge = async (cmd, args) => {
  const answer = await app.invoke(cmd, args)
  return answer.ok ? JSON.parse(answer.value) : { refused: answer.error }
}

const floatWindow = () => lib.clientNamed('悬浮球')

async function settled(check, what) {
  assert.ok(await lib.waitUntil(check, 5000), what)
}

test('the float window opened at start-up is sized by its page in logical pixels, read back in physical pixels', async () => {
  const [monitor] = await bridge('plugin:window|available_monitors')
  assert.deepEqual(monitor.size, { width: 2880, height: 1600 })
  assert.equal(monitor.scaleFactor, 2)

  // The float page sizes itself collapsed, 170 x 50, and puts itself at its default place, (500, 100).
  const startUp = { x: 500, y: 100, width: 340, height: 100 }
  await settled(() => {
    const x = floatWindow()
    return x?.mapped && JSON.stringify({ x: x.x, y: x.y, width: x.width, height: x.height }) === JSON.stringify(startUp)
  }, `not at ${JSON.stringify(startUp)}: ${JSON.stringify(floatWindow())}`)
  assert.equal(await bridge('plugin:window|scale_factor', { label: 'float' }), 2)
  assert.deepEqual(await bridge('plugin:window|outer_position', { label: 'float' }), { x: 500, y: 100 })
  assert.deepEqual(await bridge('plugin:window|outer_size', { label: 'float' }), { width: 340, height: 100 })
})

test('setWindowSize sizes the calling window by the scale: 510 x 610 is 1020 x 1220 physical pixels', async () => {
  await lib.usePage(app, lib.FLOAT_PAGE)
  try {
    for (const [width, height] of [[510, 610], [170, 50]]) {
      await setWindowSize(width, height)
      await settled(() => floatWindow().width === width * 2 && floatWindow().height === height * 2,
        `not ${width * 2} x ${height * 2}: ${JSON.stringify(floatWindow())}`)
      assert.deepEqual(await bridge('plugin:window|outer_size'), { width: width * 2, height: height * 2 })
    }

    assert.equal(await bridge('plugin:window|set_position', { value: { x: 1200, y: 600 } }), null)
    await settled(() => floatWindow().x === 1200 && floatWindow().y === 600, 'a physical move landed elsewhere')
  } finally {
    await lib.usePage(app, lib.MAIN_PAGE)
  }
})

test('update_float_position moves by logical pixels', async () => {
  assert.equal(await bridge('update_float_position', { x: 250, y: 100 }), null)
  await settled(() => floatWindow().x === 500 && floatWindow().y === 200, `not at physical (500, 200): ${JSON.stringify(floatWindow())}`)
})
