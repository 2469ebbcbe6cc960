// Only the automation flag lets WebDriver drive the application.
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import net from 'node:net'
import { test } from 'node:test'
import { launchApp, waitUntil } from './lib/app.js'
import { newSession } from './lib/webdriver.js'

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => resolve(port))
    })
    server.on('error', reject)
  })
}

async function driverReady(url) {
  try {
    return (await (await fetch(`${url}/status`)).json()).value.ready
  } catch {
    return false
  }
}

// The application started by hand with its inspector on a port, and a driver of our own attached to it.
async function attach(name, args) {
  const inspector = await freePort()
  const app = launchApp(name, args, { WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}` })
  const port = await freePort()
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, `--target=127.0.0.1:${inspector}`], { stdio: 'ignore' })
  const url = `http://127.0.0.1:${port}`
  const stop = async () => {
    driver.kill()
    await app.end(0)
  }
  try {
    assert.ok(await app.waitForOutput('💻 大屏幕模式: 固定1500px宽度'), `${name} did not start`)
    assert.ok(await waitUntil(() => driverReady(url), 10000), 'WebKitWebDriver did not come up')
  } catch (failure) {
    await stop()
    throw failure
  }
  return { url, stop }
}

test('with --automation a WebDriver session drives window "main"', async () => {
  const { url, stop } = await attach('automation-on', ['--automation'])
  try {
    const session = await newSession(url, {}, 20000)
    assert.equal(await session.title(), 'Quillora')
    await session.delete()
  } finally {
    await stop()
  }
})

test('without the flag no WebDriver session can be had', async () => {
  const { url, stop } = await attach('automation-off', [])
  try {
    await assert.rejects(newSession(url, {}, 5000))
  } finally {
    await stop()
  }
})
