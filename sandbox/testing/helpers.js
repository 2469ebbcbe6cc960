'use strict';
const net = require('node:net');
const { startSandbox } = require('../lib/sandbox');

const TEST_TIMEOUT_MS = 5000;

// A sandbox of this test file alone: OS-chosen ports, shared archive cache.
function startTestSandbox(options = {}) {
  return startSandbox({ anyPorts: true, packDelayMs: 200, ...options });
}

// One connection to the order server; `send` writes one request line and
// resolves to the parsed reply, which ends at its line break.
function orderConnection(port) {
  const socket = net.connect(port, '127.0.0.1');
  socket.setTimeout(TEST_TIMEOUT_MS, () => socket.destroy(new Error('order server did not answer')));
  let buffered = Buffer.alloc(0);
  let waiting = null;
  socket.on('data', (chunk) => {
    buffered = Buffer.concat([buffered, chunk]);
    const end = buffered.indexOf(0x0a);
    if (end !== -1 && waiting) {
      const line = buffered.subarray(0, end).toString('utf8');
      buffered = buffered.subarray(end + 1);
      const { resolve } = waiting;
      waiting = null;
      resolve(JSON.parse(line));
    }
  });
  socket.on('error', (error) => waiting && waiting.reject(error));
  socket.on('close', () => waiting && waiting.reject(new Error('connection closed')));
  return {
    socket,
    send(request) {
      return new Promise((resolve, reject) => {
        waiting = { resolve, reject };
        socket.write(`${typeof request === 'string' ? request : JSON.stringify(request)}\n`);
      });
    },
    close: () => socket.destroy(),
  };
}

// The reply's result object R of one request on a connection of its own.
async function command(port, request) {
  const connection = orderConnection(port);
  try {
    return (await connection.send(request)).data;
  } finally {
    connection.close();
  }
}

// Goes through the sign-in page as a browser would and answers the deep link.
async function signInLink(settings, sellerId) {
  const authorize = new URL(settings.OAUTH_AUTHORIZE_URL);
  const form = new URLSearchParams({ client_id: settings.OAUTH_CLIENT_ID, redirect_uri: settings.OAUTH_REDIRECT_URI, state: settings.OAUTH_STATE, seller_id: sellerId });
  const agreed = await fetch(authorize, { method: 'POST', body: form, redirect: 'manual' });
  const callback = await fetch(agreed.headers.get('location'));
  const html = await callback.text();
  const link = /id="deep-link" href="([^"]+)"/.exec(html)[1].replace(/&amp;/g, '&');
  return new URL(link);
}

// Signs a shop in and answers its tokens (R.data.token of EXCHANGE_TOKEN).
async function signIn(sandbox, sellerId) {
  const link = await signInLink(sandbox.settings, sellerId);
  const q = link.searchParams;
  const R = await command(sandbox.settings.ORDER_SERVER_PORT, { command: 'EXCHANGE_TOKEN', data: { user_nick: q.get('nick'), code: q.get('token') } });
  if (!R.success) throw new Error(R.errorMessage);
  return R.data.token;
}

module.exports = { startTestSandbox, orderConnection, command, signInLink, signIn };
