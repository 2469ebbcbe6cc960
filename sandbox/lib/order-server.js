'use strict';
const { runCommand, fail, COMMAND_NAMES } = require('./order-commands');

const MAX_REQUEST_BYTES = 1 << 20;
const CLIENT_READ_SIZE = 4096;

// One reply text, written in one go. The app's reader finds the end of a reply
// by a short read followed by silence; a reply that fills its last 4,096-byte
// read exactly would wait for the whole read time-out, so it gets one more byte.
function replyBytes(result) {
  let bytes = Buffer.from(`${JSON.stringify({ data: result })}\n`, 'utf8');
  if (bytes.length % CLIENT_READ_SIZE === 0) bytes = Buffer.concat([bytes, Buffer.from('\n')]);
  return bytes;
}

// Order server on a bound `net.Server`: one JSON request per line, one JSON
// reply per request. The connection stays open for the next request unless
// `closeAfterReply`.
function serveOrders(server, { context, closeAfterReply, log }) {
  const sockets = new Set();
  const held = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => {});
    let pending = Buffer.alloc(0);
    socket.on('data', (chunk) => {
      if (socket.writableEnded) return;
      pending = Buffer.concat([pending, chunk]);
      let end;
      while ((end = pending.indexOf(0x0a)) !== -1 && !socket.writableEnded) {
        const line = pending.subarray(0, end).toString('utf8').replace(/\r$/, '');
        pending = pending.subarray(end + 1);
        if (line.trim() !== '') answer(socket, line);
      }
      if (pending.length > MAX_REQUEST_BYTES) {
        socket.end(replyBytes(fail('请求过大')));
        pending = Buffer.alloc(0);
      }
    });
  });

  function answer(socket, line) {
    let request;
    try {
      request = JSON.parse(line);
    } catch {
      request = undefined;
    }
    const result = request === undefined ? fail('请求格式错误') : runCommand(request, context);
    if (log) {
      const name = request && (request.action || request.command);
      log(`📨 ${COMMAND_NAMES.includes(name) || name === 'connect' || name === 'ping' ? name : '?'} -> ${result.success ? 'ok' : 'fail'}`);
    }
    const bytes = replyBytes(result);
    const send = () => {
      if (socket.destroyed) return;
      if (closeAfterReply) socket.end(bytes);
      else socket.write(bytes);
    };
    const delay = context.faults ? context.faults.delayOf(request && request.command) : 0;
    if (delay === 0) return send();
    const timer = setTimeout(() => {
      held.delete(timer);
      send();
    }, delay);
    held.add(timer);
  }

  return () => {
    for (const timer of held) clearTimeout(timer);
    held.clear();
    for (const socket of sockets) socket.destroy();
  };
}

module.exports = { serveOrders, replyBytes };
