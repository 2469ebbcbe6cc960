'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { generateShops } = require('../lib/sample-orders');
const { replyBytes } = require('../lib/order-server');

const NOW = new Date(2024, 4, 20, 12, 0, 0).getTime();
const make = (seed) => generateShops({ seed, now: NOW, imageHost: 'http://127.0.0.1:7200' });
const parsed = (line) => {
  try {
    return JSON.parse(line.customization);
  } catch {
    return undefined;
  }
};

test('the same seed gives the same shops; another seed other orders', () => {
  assert.deepEqual(make(1).map((s) => s.orders), make(1).map((s) => s.orders));
  assert.notDeepEqual(make(1)[0].orders, make(2)[0].orders);
});

test('the sample data holds every kind of order the app must show', () => {
  for (const seed of [1, 2, 3]) {
    const shops = make(seed);
    const orders = shops.flatMap((s) => s.orders);
    const lines = orders.flatMap((o) => o.orders || []);
    const customizations = lines.filter((l) => l.customization);
    const texts = customizations.map(parsed).filter(Boolean).flatMap((c) => c.text);
    const minutesOld = (o) => (NOW - new Date(o.created.replace(/-/g, '/')).getTime()) / 60000;
    const has = {
      'three shops, one nick with ":"': shops.length === 3 && shops.some((s) => s.profile.nick.includes(':')),
      'about 150 orders in the main shop': shops[0].orders.length === 150,
      'several trade statuses': new Set(orders.map((o) => o.status)).size >= 6,
      'every tool': ['vyn', 'afterbuy', 'no', 'other'].every((t) => orders.some((o) => o.c2btype === t)),
      'a tool code outside the known ones': orders.some((o) => !['vyn', 'afterbuy', 'no', 'other'].includes(o.c2btype)),
      'packed and unpacked Quillora orders': [true, false].every((z) => orders.some((o) => o.c2btype === 'vyn' && o.imgzip === z)),
      'downloaded and not downloaded archives': [true, false].every((d) => orders.some((o) => o.imgzip && o.imgdownload === d)),
      'memo tables downloaded and not': [true, false].every((e) => orders.some((o) => o.vyn_text && o.exportmemo === e)),
      'packed and unpacked afterbuy lines': [true, false].every((z) => orders.some((o) => o.c2btype === 'afterbuy'
        && (o.orders || []).some((l) => (parsed(l) || { pic: [] }).pic.length > 0 && (l.imgzip === true) === z))),
      'pictures in customisations': customizations.some((l) => (parsed(l) || { pic: [] }).pic.length > 0),
      'texts with keys': texts.some((t) => t.key),
      'a label and value joined by "："': texts.some((t) => !t.key && t.content.includes('：')),
      'template and design entries': texts.some((t) => t.id === 'template') && texts.some((t) => t.id === 'design'),
      'an unreadable customisation': customizations.some((l) => parsed(l) === undefined),
      'a customisation with nothing in it': customizations.some((l) => {
        const c = parsed(l);
        return c && c.pic.length === 0 && c.text.every((t) => t.id === 'template' || t.id === 'design');
      }),
      'refunds, one waiting for the seller': lines.some((l) => l.refund_status === 'WAIT_SELLER_AGREE'),
      'memos and flags': orders.some((o) => o.seller_memo && o.seller_flag > 0),
      'orders minutes old and days old': orders.some((o) => minutesOld(o) < 5) && orders.some((o) => minutesOld(o) > 3 * 1440),
      'orders with an empty or missing line list': orders.some((o) => Array.isArray(o.orders) && o.orders.length === 0) && orders.some((o) => !('orders' in o)),
      'buyer texts that look like markup': orders.some((o) => o.buyer_message.startsWith('<b>')) && texts.some((t) => t.content.includes('<script>')),
      'order numbers as numbers and as texts': orders.some((o) => typeof o.tid === 'number') && orders.some((o) => typeof o.tid === 'string'),
    };
    for (const [kind, present] of Object.entries(has)) assert.ok(present, `seed ${seed}: ${kind}`);
  }
});

test('a reply never ends exactly on a 4,096-byte read', () => {
  const base = replyBytes({ success: true, data: { pad: '' } }).length;
  for (const total of [4096, 8192, 4095, 4097]) {
    const bytes = replyBytes({ success: true, data: { pad: 'x'.repeat(total - base) } });
    assert.notEqual(bytes.length % 4096, 0, `reply of ${total} bytes`);
    assert.equal(JSON.parse(bytes.toString()).data.data.pad.length, total - base);
  }
});

test('the bulk shop, on request: every order packed, waiting, a template order, not downloaded, its archive in Deflate', () => {
  const { planArchives } = require('../lib/archive-plan');
  const shops = generateShops({ seed: 1, now: NOW, imageHost: 'http://127.0.0.1:7200', bulkOrders: 20 });
  assert.equal(shops.length, 4);
  const bulk = shops[3];
  assert.equal(bulk.orders.length, 20);
  for (const order of bulk.orders) {
    const last = order.orders[order.orders.length - 1];
    assert.deepEqual([order.status, order.c2btype, order.imgzip, order.imgdownload], ['WAIT_SELLER_SEND_GOODS', 'vyn', true, false]);
    assert.ok(parsed(last).text.some((t) => t.id === 'template'), String(order.tid));
  }
  const bulkTids = new Set(bulk.orders.map((o) => `zip/${o.tid}.zip`));
  const plan = planArchives(shops);
  assert.deepEqual(new Set(plan.filter((a) => bulkTids.has(a.file)).map((a) => a.method)), new Set(['deflate']));
  assert.deepEqual(planArchives(make(1)), plan.filter((a) => !bulkTids.has(a.file)), 'the other shops keep their archives');
});
