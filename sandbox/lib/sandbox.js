'use strict';
const http = require('node:http');
const net = require('node:net');
const S = require('./settings');
const { generateShops } = require('./sample-orders');
const { planArchives } = require('./archive-plan');
const { buildArchives } = require('./archive-builder');
const { ShopState } = require('./shop-state');
const { TokenRegistry } = require('./token-registry');
const { FaultBoard } = require('./fault-board');
const { serveOrders } = require('./order-server');
const { createRouter } = require('./http-router');
const { fileRoutes } = require('./file-routes');
const { signInRoutes } = require('./sign-in-pages');
const { infoRoutes } = require('./info-pages');
const { iconFontRoutes } = require('./icon-font');

function listen(server, host, port) {
  return new Promise((resolve, reject) => {
    const failed = (error) => reject(new Error(`cannot listen on ${host}:${port}: ${error.message}`));
    server.once('error', failed);
    server.listen(port, host, () => {
      server.off('error', failed);
      resolve(server.address().port);
    });
  });
}

const closeServer = (server) => new Promise((resolve) => {
  if (!server.listening) return resolve();
  server.close(() => resolve());
  if (server.closeAllConnections) server.closeAllConnections();
});

// Starts the order server and the HTTP servers of the settings. Options:
// settingsFile, anyPorts (OS-chosen ports), closeAfterReply, rate (bytes/s),
// seed, packDelayMs, tokenLifetimeS, tokenFile, cacheDir, log (a line writer),
// bulkOrders (a further shop of that many packed template orders), ignorePageSize.
// Answers {settings: the addresses as served, imageNodePort, addresses (host:port
// of every server, the order server first), state, tokens, faults (for tests that
// read the shops back, issue tokens or arm faults in process),
// stopOrderServer() and startOrderServer() (the order server alone goes away and
// comes back on its port), stop()}.
async function startSandbox(options = {}) {
  const original = S.readSettings(options.settingsFile);
  const listeners = S.listenAddresses(original);
  const bound = [];
  const stopSockets = [];
  let closeOrderSockets = () => {};
  let state;
  const stop = async () => {
    if (state) state.stop();
    for (const close of stopSockets) close();
    await Promise.all(bound.map(({ server }) => closeServer(server)));
  };
  try {
    const ports = new Map();
    for (const listener of listeners) {
      const server = listener.kind === 'order' ? net.createServer() : http.createServer();
      bound.push({ listener, server });
      ports.set(listener.key, await listen(server, listener.host, options.anyPorts ? 0 : listener.port));
    }
    const settings = S.effectiveSettings(original, ports);
    const shops = generateShops({ seed: options.seed ?? 1, now: Date.now(), imageHost: settings.IMAGE_HOST, bulkOrders: options.bulkOrders });
    const archiveDir = await buildArchives(planArchives(shops), options.cacheDir);
    state = new ShopState({ shops, archiveDir, packDelayMs: options.packDelayMs ?? 3000 });
    const tokens = new TokenRegistry({ appKey: settings.OAUTH_CLIENT_ID, accessLifetimeS: options.tokenLifetimeS ?? 7200, file: options.tokenFile });
    const faults = new FaultBoard();
    faults.ignorePageSize = options.ignorePageSize === true;
    const routes = [
      ...fileRoutes({ settings, state, faults, rate: options.rate }),
      ...signInRoutes({ settings, state, tokens }),
      ...infoRoutes({ settings }),
      ...iconFontRoutes({ settings }),
    ];
    const route = createRouter({ settings: original, routes, faults, log: options.log });
    for (const { listener, server } of bound) {
      if (listener.kind === 'order') {
        closeOrderSockets = serveOrders(server, { context: { state, tokens, faults }, closeAfterReply: options.closeAfterReply, log: options.log });
        stopSockets.push(closeOrderSockets);
      } else {
        server.on('request', (req, res) => route(listener.key, req, res));
      }
    }
    const addresses = listeners.map((l) => `${l.host}:${ports.get(l.key)}`);
    const order = bound.find(({ listener }) => listener.kind === 'order');
    const stopOrderServer = async () => {
      closeOrderSockets();
      await closeServer(order.server);
    };
    const startOrderServer = async () => {
      if (!order.server.listening) await listen(order.server, order.listener.host, ports.get(order.listener.key));
    };
    return {
      settings, imageNodePort: ports.get(S.originOf(original, 'IMAGE_NODE_HOST')), addresses, state, tokens, faults,
      stopOrderServer, startOrderServer, stop,
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

module.exports = { startSandbox };
