// A desktop of its own with two monitors side by side (Xvfb cannot show GTK two): Xorg's dummy
// driver, two outputs set by xrandr, openbox, and a WebKitWebDriver on that display.
import { execFileSync, spawn } from 'node:child_process'
import fs from 'node:fs'
import net from 'node:net'
import path from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { waitUntil } from './app.js'

const DUMMY_CONFIG = `
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1200
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
`

// 1920 x 1080 at 60 Hz (cvt).
const MODE = ['1920x1080_60', '173.00', '1920', '2048', '2248', '2576', '1080', '1083', '1088', '1120', '-hsync', '+vsync']

// openbox and a WebKitWebDriver on the display in `env`; each started child goes into `started`.
export async function startManagerAndDriver(env, dir, started) {
  const ready = path.join(dir, 'openbox-ready')
  started.push(spawn('openbox', ['--sm-disable', '--startup', `touch ${ready}`], { env, stdio: 'ignore' }))
  if (!(await waitUntil(() => fs.existsSync(ready), 10000))) throw new Error('openbox did not come up')

  const port = await freePort()
  started.push(spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: 'ignore' }))
  const driverUrl = `http://127.0.0.1:${port}`
  const up = () => fetch(`${driverUrl}/status`).then((r) => r.json()).then((j) => j.value.ready, () => false)
  if (!(await waitUntil(up, 10000, 100))) throw new Error('WebKitWebDriver did not come up')
  return driverUrl
}

export function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => resolve(port))
    })
  })
}

export async function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return
  const ended = new Promise((resolve) => child.once('exit', resolve))
  child.kill('SIGTERM')
  if (await Promise.race([ended.then(() => true), sleep(5000).then(() => false)])) return
  child.kill('SIGKILL')
  await ended
}

export async function startTwoMonitorDesktop() {
  const dir = fs.mkdtempSync(path.join(process.env.QUILLORA_E2E_TMP, 'two-monitors-'))
  fs.writeFileSync(path.join(dir, 'dummy.conf'), DUMMY_CONFIG)
  const started = []
  const stop = async () => {
    for (const child of started.reverse()) await stopProcess(child)
  }
  try {
    const xorg = spawn('Xorg', ['-config', path.join(dir, 'dummy.conf'), '-configdir', path.join(dir, 'none'),
      '-noreset', '-nolisten', 'tcp', '-novtswitch', '-sharevts', '-logfile', path.join(dir, 'xorg.log'),
      '-displayfd', '3'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] })
    started.push(xorg)
    let number = ''
    xorg.stdio[3].on('data', (chunk) => { number += chunk })
    if (!(await waitUntil(() => number.includes('\n'), 10000))) throw new Error('Xorg did not come up')
    const env = { ...process.env, DISPLAY: `:${number.trim()}` }
    const xrandr = (...args) => execFileSync('xrandr', args, { env })
    xrandr('--newmode', ...MODE)
    xrandr('--addmode', 'DUMMY0', MODE[0])
    xrandr('--addmode', 'DUMMY1', MODE[0])
    xrandr('--output', 'DUMMY0', '--mode', MODE[0], '--pos', '0x0', '--primary')
    xrandr('--output', 'DUMMY1', '--mode', MODE[0], '--right-of', 'DUMMY0')
    const both = () => /^Monitors: 2$/m.test(execFileSync('xrandr', ['--listmonitors'], { env, encoding: 'utf8' }))
    if (!(await waitUntil(both, 10000, 100))) throw new Error('xrandr did not set up two monitors')

    const driverUrl = await startManagerAndDriver(env, dir, started)
    return { env, driverUrl, stop }
  } catch (failure) {
    await stop()
    throw failure
  }
}
