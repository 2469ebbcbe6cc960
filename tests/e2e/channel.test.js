// The order-server channel end to end: a front-end session whose calls are posted from the real
// page, through the native pool, to a TCP server of this test's own on 127.0.0.1.
import assert from 'node:assert/strict'
import net from 'node:net'
import { after, before, test } from 'node:test'
import { buildRequest, resultOf } from '../../frontend/services/orderProtocol.js'
import { TcpSession } from '../../frontend/services/tcpSession.js'
import { startApp } from './lib/app.js'
import { postFromPage } from './lib/front_end.js'

const TOKEN = 'e2e-access-token-4f1c'

let app
let server
let port
const sockets = new Set()
const lines = []

// Answers every request line at once and keeps the connection open, as the order server does.
function answer(request) {
  if (request.action) return { data: { success: true } }
  return { data: { success: true, data: { info: { tid: request.data.tid, seller_memo: request.data.memo } } } }
}

before(async () => {
  server = net.createServer((socket) => {
    sockets.add(socket)
    socket.on('close', () => sockets.delete(socket))
    let pending = ''
    socket.setEncoding('utf8')
    socket.on('data', (chunk) => {
      pending += chunk
      for (let end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        const line = pending.slice(0, end)
        pending = pending.slice(end + 1)
        lines.push(line)
        socket.write(JSON.stringify(answer(JSON.parse(line))))
      }
    })
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  port = server.address().port
  app = await startApp('channel')
  postFromPage(app)
})

after(async () => {
  await app?.stop()
  for (const socket of sockets) socket.destroy()
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()))
})

test('a page-side session opens, sends an order command over the same pooled connection and reads R', async () => {
  let connections = 0
  server.on('connection', () => connections++)
  const session = new TcpSession({ host: '127.0.0.1', port, connectionKey: 'OrderTcp' })
  const request = buildRequest('TRADE_MEMO_UPDATE', { tid: '1001', memo: "buyer's note" }, TOKEN)
  const result = await session.send(request)

  assert.equal(result.success, true, JSON.stringify(result))
  assert.deepEqual(resultOf(result), { success: true, data: { info: { tid: '1001', seller_memo: "buyer's note" } } })
  assert.match(result.connectionId, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
  assert.deepEqual(result.connectionInfo, { id: result.connectionId, key: 'OrderTcp', host: '127.0.0.1', port, usageCount: 1 })
  assert.equal(result.rawData.data.addr, `127.0.0.1:${port}`)

  // The opening text, then the request exactly as built: an apostrophe inside JSON stays one.
  assert.equal(lines.length, 2)
  assert.equal(JSON.parse(lines[0]).action, 'connect')
  assert.equal(lines[1], request)
  assert.equal(connections, 1)

  const active = await app.invoke('tcp_get_active_connections')
  assert.deepEqual(JSON.parse(active.value), [result.connectionId])

  const stdout = app.stdout()
  for (const line of ['收到TCP请求: command=tcp_connect', '收到TCP请求: command=tcp_send', `📡 TCP请求目标: 127.0.0.1:${port}`]) {
    assert.ok(stdout.includes(`${line}\n`), `no "${line}" in:\n${stdout}`)
  }
  assert.ok(!stdout.includes(TOKEN) && !stdout.includes('buyer'), 'the request text reached the output')
})
