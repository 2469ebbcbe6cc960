'use strict';
const { originOf } = require('./settings');
const { sendText } = require('./file-routes');

const CONTROL_PATH = '/__sandbox/fault';

// POST /__sandbox/fault?path=P&fault=F[&times=N] arms fault F for the next N
// (default 1) requests of path P on every host; POST ...?path=P&rate=N sends every
// later request of P at N bytes a second; POST ...?refuse=C[&times=N] has the order
// server refuse command C (the next N times, or until cleared); POST ...?command=C&fault=F[&times=N]
// arms an order server fault for command C; DELETE clears them all.
function controlRoute(faults) {
  return (req, res, url) => {
    if (req.method === 'DELETE') {
      faults.clear();
      return sendText(res, 200, 'cleared');
    }
    const q = url.searchParams;
    let problem = 'path missing';
    if (q.has('refuse')) problem = faults.refuse(q.get('refuse'), q.has('times') ? Number(q.get('times')) : undefined);
    else if (q.get('command')) problem = faults.armCommand(q.get('command'), q.get('fault'), Number(q.get('times') || 1));
    else if (q.get('path') && q.has('rate') && !q.has('fault')) problem = faults.slowDown(q.get('path'), Number(q.get('rate')));
    else if (q.get('path')) problem = faults.arm(q.get('path'), q.get('fault'), Number(q.get('times') || 1));
    return problem ? sendText(res, 400, problem) : sendText(res, 200, 'armed');
  };
}

// Routes name their origin by settings key and match an exact `path` or a
// `pattern`; the answer handles one request that reached the listener `originKey`.
function createRouter({ settings, routes, faults, log }) {
  const control = controlRoute(faults);
  const resolved = routes.map((route) => ({ ...route, originKey: originOf(settings, route.origin) }));
  const find = (originKey, method, pathname) => {
    for (const route of resolved) {
      if (route.originKey !== originKey) continue;
      if (route.method !== method && !(route.method === 'GET' && method === 'HEAD')) continue;
      if (route.path === pathname) return { route, match: [] };
      const match = route.pattern && route.pattern.exec(pathname);
      if (match) return { route, match };
    }
    return null;
  };

  return (originKey, req, res) => {
    const url = new URL(req.url, 'http://sandbox.invalid');
    // Paths only: queries carry authorisation codes.
    if (log) log(`🌐 ${req.method} ${url.pathname}`);
    if (url.pathname === CONTROL_PATH && (req.method === 'POST' || req.method === 'DELETE')) return control(req, res, url);
    const found = find(originKey, req.method, url.pathname);
    if (!found) return sendText(res, 404, '文件不存在');
    return new Promise((resolve) => resolve(found.route.handle(req, res, url, found.match))).catch((error) => {
      if (log) log(`❌ ${url.pathname}: ${error.message}`);
      if (!res.headersSent) sendText(res, 500, 'sandbox error');
      else res.destroy();
    });
  };
}

module.exports = { createRouter };
