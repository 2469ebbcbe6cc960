// The sandbox on the committed settings' fixed ports, which the front end has built in. Its order
// server's lines are kept for the test to read; `stop` ends every server.
import { createRequire } from 'node:module'

const require = createRequire(import.meta.url)
const { startSandbox: startServers } = require('../../../sandbox/lib/sandbox.js')

export async function startSandbox(options = {}) {
  const lines = []
  const log = (line) => {
    lines.push(line)
    options.log?.(line)
  }
  const sandbox = await startServers({ packDelayMs: 200, ...options, log })
  // The order server's line per exchange: "📨 COMMAND -> ok" or "-> fail".
  const exchanges = (command) => lines.filter((line) => line.startsWith(`📨 ${command} ->`))
  return { ...sandbox, lines, exchanges }
}
