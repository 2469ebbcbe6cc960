'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startTestSandbox, command, signIn } = require('../testing/helpers');

let sandbox;
let orders;
let packed;

// Status, headers and every byte the server sent before it closed or `waitMs`
// passed. (Bytes beyond an announced length are a client error after the body.)
function rawGet(url, { headers = {}, waitMs = 3000 } = {}) {
  return new Promise((resolve, reject) => {
    let response;
    const chunks = [];
    let timer;
    const finish = (extra) => {
      clearTimeout(timer);
      resolve({ res: response, body: Buffer.concat(chunks), complete: response.complete, ...extra });
    };
    const req = http.get(url, { headers, agent: false }, (res) => {
      response = res;
      timer = setTimeout(() => {
        res.destroy();
        finish({ timedOut: true });
      }, waitMs);
      res.on('data', (c) => chunks.push(c));
      res.on('error', () => {});
      res.on('close', () => finish());
    });
    req.on('error', (error) => response || reject(error));
  });
}

// Compression method of every entry, from the central directory.
function entryMethods(zip) {
  const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  let at = zip.readUInt32LE(end + 16);
  const methods = [];
  for (let i = 0; i < zip.readUInt16LE(end + 10); i++) {
    methods.push(zip.readUInt16LE(at + 10));
    at += 46 + zip.readUInt16LE(at + 28) + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
  }
  return methods;
}

test.before(async () => {
  sandbox = await startTestSandbox();
  const token = await signIn(sandbox, '2201000001');
  const R = await command(sandbox.settings.ORDER_SERVER_PORT, { command: 'GET_TRADES_SOLD_NEW', token: token.access_token, data: { page_no: 1, page_size: 100 } });
  orders = R.data.order_list;
  packed = orders.find((o) => o.imgzip);
});
test.after(() => sandbox.stop());

const archiveUrl = (order) => `${sandbox.settings.VUE_APP_BASE_API}/zip/${order.tid}.zip`;

test('archives cover every extractor method and test good with 7-Zip', async () => {
  const urls = [];
  for (const order of orders.filter((o) => o.imgzip)) urls.push(archiveUrl(order));
  for (const order of orders.filter((o) => o.c2btype === 'afterbuy')) {
    for (const line of order.orders.filter((l) => l.imgzip)) urls.push(`${sandbox.settings.VUE_APP_BASE_API}/ozip/${order.tid}-${line.oid}.zip`);
  }
  assert.ok(urls.some((u) => u.includes('/ozip/')));
  const byMethod = new Map();
  for (const url of urls) {
    const res = await fetch(url);
    assert.equal(res.status, 200, url);
    assert.equal(res.headers.get('content-type'), 'application/zip');
    const zip = Buffer.from(await res.arrayBuffer());
    for (const method of entryMethods(zip)) if (!byMethod.has(method)) byMethod.set(method, zip);
  }
  assert.deepEqual([...byMethod.keys()].sort((a, b) => a - b), [0, 8, 9, 12, 14, 93]);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sandbox-zip-'));
  try {
    for (const [method, zip] of byMethod) {
      const file = path.join(dir, `${method}.zip`);
      fs.writeFileSync(file, zip);
      assert.match(execFileSync('7zz', ['t', file], { encoding: 'utf8' }), /Everything is Ok/, `method ${method}`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('Range requests: 206 with the slice, suffix ranges, 416 past the end, 200 without a usable range', async () => {
  const whole = (await rawGet(archiveUrl(packed))).body;
  const size = whole.length;
  const cases = [
    ['bytes=100-', 206, `bytes 100-${size - 1}/${size}`, whole.subarray(100)],
    ['bytes=0-9', 206, `bytes 0-9/${size}`, whole.subarray(0, 10)],
    ['bytes=-10', 206, `bytes ${size - 10}-${size - 1}/${size}`, whole.subarray(size - 10)],
    [`bytes=${size}-`, 416, `bytes */${size}`, Buffer.alloc(0)],
    ['bytes=0-1,5-9', 200, null, whole],
    ['items=0-9', 200, null, whole],
  ];
  for (const [range, status, contentRange, body] of cases) {
    const { res, body: got } = await rawGet(archiveUrl(packed), { headers: { range } });
    assert.equal(res.statusCode, status, range);
    assert.equal(res.headers['content-range'] ?? null, contentRange, range);
    assert.ok(got.equals(body), range);
    assert.equal(Number(res.headers['content-length']), body.length, range);
  }
});

test('fault modes, chosen by the URL', async () => {
  const url = (fault, extra = '') => `${archiveUrl(packed)}?fault=${fault}${extra}`;
  const whole = (await rawGet(archiveUrl(packed))).body;
  const half = Math.floor(whole.length / 2);

  let got = await rawGet(url('cut'));
  assert.equal(Number(got.res.headers['content-length']), whole.length);
  assert.ok(got.body.equals(whole.subarray(0, half)));
  assert.equal(got.complete, false);

  got = await rawGet(url('stall'), { waitMs: 500 });
  assert.equal(got.timedOut, true);
  assert.ok(got.body.equals(whole.subarray(0, half)));

  got = await rawGet(url('stall', '&stall_ms=50'));
  assert.equal(got.timedOut, undefined, 'a bounded stall ends by itself');
  assert.equal(got.complete, false);

  got = await rawGet(url('long-length'));
  assert.equal(Number(got.res.headers['content-length']), whole.length + 1024);
  assert.ok(got.body.equals(whole));
  assert.equal(got.complete, false);

  got = await rawGet(url('short-length'));
  assert.equal(Number(got.res.headers['content-length']), half);
  assert.ok(got.body.equals(whole.subarray(0, half)));

  got = await rawGet(url('ignore-range'), { headers: { range: 'bytes=100-' } });
  assert.equal(got.res.statusCode, 200);
  assert.equal(got.res.headers['content-range'], undefined);
  assert.ok(got.body.equals(whole));

  for (const status of [404, 500]) assert.equal((await rawGet(url(status))).res.statusCode, status);
  assert.equal((await rawGet(url('explode'))).res.statusCode, 400);
});

test('a fault armed for a path serves its count of requests, then the file again', async () => {
  const control = new URL('/__sandbox/fault', sandbox.settings.VUE_APP_BASE_API);
  const target = new URL(archiveUrl(packed)).pathname;
  control.search = new URLSearchParams({ path: target, fault: '500', times: '2' });
  assert.equal((await fetch(control, { method: 'POST' })).status, 200);
  const statuses = [];
  for (let i = 0; i < 3; i++) statuses.push((await fetch(archiveUrl(packed))).status);
  assert.deepEqual(statuses, [500, 500, 200]);
  control.search = new URLSearchParams({ path: target, fault: 'nonsense' });
  assert.equal((await fetch(control, { method: 'POST' })).status, 400);
  control.search = new URLSearchParams({ path: target, rate: '0' });
  assert.equal((await fetch(control, { method: 'POST' })).status, 400);
});

test('a rate armed for a path paces every later request of it until cleared', async () => {
  const control = new URL('/__sandbox/fault', sandbox.settings.VUE_APP_BASE_API);
  const whole = Buffer.from(await (await fetch(archiveUrl(packed))).arrayBuffer());
  const rate = Math.ceil(whole.length / 0.6);
  control.search = new URLSearchParams({ path: new URL(archiveUrl(packed)).pathname, rate: String(rate) });
  assert.equal((await fetch(control, { method: 'POST' })).status, 200);
  for (let i = 0; i < 2; i++) {
    const started = Date.now();
    assert.ok(Buffer.from(await (await fetch(archiveUrl(packed))).arrayBuffer()).equals(whole));
    // Paced in tenths of a second: the body cannot arrive in fewer than five of them.
    assert.ok(Date.now() - started >= 450, `request ${i + 1} was not paced`);
  }
  assert.equal((await fetch(control, { method: 'DELETE' })).status, 200);
  assert.equal(sandbox.faults.rateOf(new URL(archiveUrl(packed)).pathname), undefined);
});

test('pictures: the same PNG on the image host and the image node host; unknown files 404', async () => {
  const line = orders.flatMap((o) => o.orders || []).find((l) => l.customization && l.customization.includes('/pic/'));
  const pictureUrl = JSON.parse(line.customization).pic[0].url;
  const onImageHost = Buffer.from(await (await fetch(`${pictureUrl}&preview=true`)).arrayBuffer());
  const node = new URL(pictureUrl);
  node.port = String(sandbox.imageNodePort);
  const onNodeHost = Buffer.from(await (await fetch(node)).arrayBuffer());
  assert.equal(onImageHost.subarray(1, 4).toString(), 'PNG');
  assert.ok(onImageHost.equals(onNodeHost));
  const limited = await rawGet(`${node.href}&rate=100000`);
  assert.ok(limited.body.equals(onImageHost), 'a rate-limited body arrives whole');
  assert.equal((await fetch(line.pic_path)).status, 200);

  const unpacked = orders.find((o) => o.c2btype === 'vyn' && !o.imgzip);
  for (const missing of [archiveUrl(unpacked), `${sandbox.settings.IMAGE_HOST}/pic/none_1.png`, `${sandbox.settings.MEMO_TABLE_BASE_URL}/x/none.xlsx`]) {
    assert.equal((await fetch(missing)).status, 404, missing);
  }
});
