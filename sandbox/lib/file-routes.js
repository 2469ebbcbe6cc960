'use strict';
const fs = require('node:fs');
const { renderPicture } = require('./png');
const { designPicture } = require('./archive-builder');
const { sendFile, FAULTS } = require('./file-sender');
const { PRODUCTS } = require('./catalog');

const ZIP = 'application/zip';
const PNG = 'image/png';
const XLSX = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const ITEM_IDS = new Set(PRODUCTS.map((p) => String(p.num_iid)));

const basePath = (url) => new URL(url).pathname.replace(/\/$/, '');
const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const decodePath = (text) => {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
};
const under = (base, rest) => new RegExp(`^${escapeRegExp(base)}${rest}$`);

function sendText(res, status, text) {
  const body = Buffer.from(text, 'utf8');
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length });
  res.end(body);
}

// The downloadable files: archives under the API base, memo tables, and the
// pictures, served alike by the image host and the image node host.
function fileRoutes({ settings, state, faults, rate }) {
  const api = basePath(settings.VUE_APP_BASE_API);
  const memo = basePath(settings.MEMO_TABLE_BASE_URL);
  const images = basePath(settings.IMAGE_HOST);
  const file = (origin, pattern, find) => ({ method: 'GET', origin, pattern, handle: serve(find) });

  function serve(find) {
    return (req, res, url, match) => {
      const resource = find(match);
      if (!resource) return sendText(res, 404, '文件不存在');
      const fault = faults.take(url.pathname, url.searchParams);
      if (fault !== undefined && !FAULTS.includes(fault)) return sendText(res, 400, `unknown fault ${fault}; one of ${FAULTS.join(', ')}`);
      const ownRate = Number(url.searchParams.get('rate'));
      const stall = Number(url.searchParams.get('stall_ms'));
      return sendFile(req, res, resource, {
        fault,
        rate: ownRate > 0 ? ownRate : faults.rateOf(url.pathname) ?? rate,
        stallMs: url.searchParams.has('stall_ms') && stall >= 0 ? stall : undefined,
      });
    };
  }

  const archive = (filePath) => (filePath ? { body: fs.readFileSync(filePath), contentType: ZIP } : null);
  const picture = ([, id, ext]) => {
    const known = state.pictures.get(id);
    return known && known.ext === ext ? { body: designPicture(id), contentType: PNG } : null;
  };
  const itemPicture = ([, id]) => (ITEM_IDS.has(id) ? { body: renderPicture(`item-${id}`, { size: 80 }), contentType: PNG } : null);
  const routes = [
    file('VUE_APP_BASE_API', under(api, '/zip/([^/]+)\\.zip'), ([, tid]) => archive(state.orderArchive(tid))),
    file('VUE_APP_BASE_API', under(api, '/ozip/([^/-]+)-([^/]+)\\.zip'), ([, tid, oid]) => archive(state.lineArchive(tid, oid))),
    file('MEMO_TABLE_BASE_URL', under(memo, '/([^/]+/[^/]+\\.xlsx)'), ([, key]) => {
      const table = state.memoTable(decodePath(key));
      return table ? { body: table, contentType: XLSX } : null;
    }),
    file('NAV_LOGO_URL', under(new URL(settings.NAV_LOGO_URL).pathname, ''), () => ({ body: renderPicture('logo', { size: 64 }), contentType: PNG })),
  ];
  for (const host of ['IMAGE_HOST', 'IMAGE_NODE_HOST']) {
    routes.push(file(host, under(images, '/pic/([^/]+)\\.(png|PNG)'), picture));
    routes.push(file(host, under(images, '/item/(\\d+)\\.png'), itemPicture));
  }
  return routes;
}

module.exports = { fileRoutes, sendText };
