// Start-up on a screen narrower than 1500 logical pixels (1366 x 768): window "main" is maximised
// within the screen, title bar and all, and cannot be resized.
import assert from 'node:assert/strict'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { appBinary, outputDir, startDriven, waitUntil } from './lib/app.js'
import { startScreenDesktop } from './lib/small_screen.js'
import { clientNamed, screenshotRoot } from './lib/x11.js'

let desktop
let app

before(async () => {
  desktop = await startScreenDesktop('1366x768x24')
  process.env.DISPLAY = desktop.env.DISPLAY
  app = await startDriven('small-screen', appBinary, ['--automation'], desktop.driverUrl)
})

after(async () => {
  await app?.stop()
  await desktop?.stop()
})

const bridge = async (cmd, args) => {
  const answer = await app.invoke(cmd, args)
  return answer.ok ? JSON.parse(answer.value) : { refused: answer.error }
}

test('the main window is maximised to fit the small screen and cannot be resized', async () => {
  const lines = app.stdout().split('\n')
  const width = lines.indexOf('🖥️ 屏幕宽度: 1366px (阈值: 1500px)')
  assert.ok(width >= 0, `no width line in:\n${app.stdout()}`)
  assert.equal(lines[width + 1], '📱 小屏幕模式: 最大化窗口')

  const maximised = () => {
    const main = clientNamed('Quillora')
    return main?.mapped && main.state.includes('_NET_WM_STATE_MAXIMIZED_HORZ') && main.state.includes('_NET_WM_STATE_MAXIMIZED_VERT')
  }
  assert.ok(await waitUntil(maximised, 10000), `not maximised: ${JSON.stringify(clientNamed('Quillora'))}`)
  const main = clientNamed('Quillora')
  const page = await app.session.executeAsync(`
    const done = arguments[0]
    requestAnimationFrame(() => requestAnimationFrame(() => done({ width: innerWidth, height: innerHeight })))`)
  assert.deepEqual(page, { width: main.width, height: main.height }, 'the page is not laid out in the window as it is')
  screenshotRoot(path.join(outputDir, 'small-screen-main.png'))
  const [left, right, top, bottom] = main.frame.split(', ').map(Number)
  const frame = { x: main.x - left, y: main.y - top, width: main.width + left + right, height: main.height + top + bottom }
  assert.ok(frame.x >= 0 && frame.y >= 0 && frame.x + frame.width <= 1366 && frame.y + frame.height <= 768,
    `the window runs off the screen: ${JSON.stringify(frame)}`)
  assert.ok(frame.width >= 1366 - 2, `the maximised window does not fill the screen's width: ${JSON.stringify(frame)}`)

  assert.deepEqual(await bridge('plugin:window|outer_position', { label: 'main' }), { x: frame.x, y: frame.y })
  assert.equal(await bridge('plugin:window|is_maximized', { label: 'main' }), true)
  assert.equal(await bridge('plugin:window|is_resizable', { label: 'main' }), false)
})
