// A desktop without a compositing window manager (openbox alone): what the float window uncovers on
// window "main", when its panel collapses or it is moved away, is painted again at once.
import assert from 'node:assert/strict'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { appBinary, outputDir, startDriven, waitUntil } from './lib/app.js'
import { FLOAT_PAGE, MAIN_PAGE, usePage } from './lib/front_end.js'
import { startScreenDesktop } from './lib/small_screen.js'
import { clientNamed, screenColours, screenshotRoot } from './lib/x11.js'

let desktop
let app

before(async () => {
  desktop = await startScreenDesktop('2880x1600x24')
  process.env.DISPLAY = desktop.env.DISPLAY
  app = await startDriven('no-compositor', appBinary, ['--automation'], { driver: desktop.driverUrl })
})

after(async () => {
  await app?.stop()
  await desktop?.stop()
})

const floatWindow = () => clientNamed('悬浮球')
const mainWindow = () => clientNamed('Quillora')

const bridge = async (cmd, args) => {
  const answer = await app.invoke(cmd, args)
  return answer.ok ? JSON.parse(answer.value) : { refused: answer.error }
}

function overlap(a, b) {
  const x = Math.max(a.x, b.x)
  const y = Math.max(a.y, b.y)
  const width = Math.min(a.x + a.width, b.x + b.width) - x
  const height = Math.min(a.y + a.height, b.y + b.height) - y
  return width > 0 && height > 0 ? { x, y, width, height } : null
}

// Points of the rectangle, every 8 pixels, that show black: where nothing painted after the float left.
function blackPoints(rect) {
  const points = []
  for (let y = rect.y + 2; y < rect.y + rect.height - 2; y += 8) {
    for (let x = rect.x + 2; x < rect.x + rect.width - 2; x += 8) points.push([x, y])
  }
  const colours = screenColours(points)
  return points.filter((_, i) => colours[i].every((channel) => channel < 16))
}

async function assertRepainted(area, name) {
  const painted = await waitUntil(() => blackPoints(area).length === 0, 5000, 250)
  screenshotRoot(path.join(outputDir, `${name}.png`))
  assert.ok(painted, `${blackPoints(area).length} black points left in ${JSON.stringify(area)} (see ${name}.png)`)
}

const sized = (width, height) => waitUntil(() => {
  const float = floatWindow()
  return float?.mapped && float.width === width && float.height === height
}, 10000)

test('when the float panel collapses over window "main", the area it leaves is painted again', async () => {
  assert.ok(await waitUntil(() => floatWindow()?.mapped && mainWindow()?.mapped, 30000), 'the windows did not show')
  await usePage(app, FLOAT_PAGE)
  assert.ok(await sized(170, 50), 'the float window is not collapsed')
  await app.session.execute("document.querySelector('.ball-content').click()")
  assert.ok(await sized(510, 610), `the panel did not expand: ${JSON.stringify(floatWindow())}`)
  const expanded = floatWindow()
  const covered = overlap(expanded, mainWindow())
  assert.ok(covered, `the panel does not cover window "main": ${JSON.stringify({ expanded, main: mainWindow() })}`)
  screenshotRoot(path.join(outputDir, 'no-compositor-expanded.png'))

  await app.session.execute("document.querySelector('.ball-content').click()")
  assert.ok(await sized(170, 50), 'the panel did not collapse')
  // The collapsed ball sits above window "main": all of the covered part is uncovered now.
  assert.equal(overlap(covered, floatWindow()), null)
  await assertRepainted(covered, 'no-compositor-collapsed')
})

test('when the float window is moved off window "main", the area it leaves is painted again', async () => {
  await usePage(app, MAIN_PAGE)
  const main = mainWindow()
  const over = { x: main.x + 300, y: main.y + 300 }
  for (let i = 0; i < 3; ++i) {
    assert.equal(await bridge('update_float_position', over), null)
    assert.ok(await waitUntil(() => floatWindow()?.x === over.x && floatWindow()?.y === over.y, 10000), 'the float did not move over main')
    const left = floatWindow()
    assert.equal(await bridge('update_float_position', { x: 100, y: 100 }), null)
    assert.ok(await waitUntil(() => floatWindow()?.x === 100, 10000), 'the float did not move away')
    await assertRepainted({ x: left.x, y: left.y, width: left.width, height: left.height }, `no-compositor-moved-${i}`)
    over.x += 200
  }
})
