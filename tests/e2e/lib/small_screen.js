// A desktop of its own on a laptop-sized screen: Xvfb, openbox and a WebKitWebDriver on that display.
import fs from 'node:fs'
import path from 'node:path'
import { spawn } from 'node:child_process'
import { waitUntil } from './app.js'
import { startManagerAndDriver, stopProcess } from './two_monitors.js'

export async function startScreenDesktop(screen) {
  const dir = fs.mkdtempSync(path.join(process.env.QUILLORA_E2E_TMP, 'screen-'))
  const started = []
  const stop = async () => {
    for (const child of started.reverse()) await stopProcess(child)
  }
  try {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp', '-noreset'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] })
    started.push(xvfb)
    let number = ''
    xvfb.stdio[3].on('data', (chunk) => { number += chunk })
    if (!(await waitUntil(() => number.includes('\n'), 10000))) throw new Error('Xvfb did not come up')
    const env = { ...process.env, DISPLAY: `:${number.trim()}` }

    const driverUrl = await startManagerAndDriver(env, dir, started)
    return { env, driverUrl, stop }
  } catch (failure) {
    await stop()
    throw failure
  }
}
