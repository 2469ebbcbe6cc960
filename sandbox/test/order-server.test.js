'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startTestSandbox, orderConnection, command, signIn, signInLink } = require('../testing/helpers');
const { COMMAND_NAMES } = require('../lib/order-commands');

const MAIN = '2201000001';
const SUB_ACCOUNT = '2201000002';
const NUMERIC = '2201000003';
let sandbox;
let port;
let token;
const send = (name, data, accessToken = token.access_token) => command(port, { command: name, token: accessToken, data });

async function allOrders() {
  const first = await send('GET_TRADES_SOLD_NEW', { page_no: 1, page_size: 100 });
  const second = await send('GET_TRADES_SOLD_NEW', { page_no: 2, page_size: 100 });
  assert.equal(first.data.total_num, first.data.order_list.length + second.data.order_list.length);
  return [...first.data.order_list, ...second.data.order_list];
}

test.before(async () => {
  sandbox = await startTestSandbox();
  port = sandbox.settings.ORDER_SERVER_PORT;
  token = await signIn(sandbox, MAIN);
});
test.after(() => sandbox.stop());

test('connection texts succeed and replies keep the connection open', async () => {
  const connection = orderConnection(port);
  try {
    for (const action of ['connect', 'ping']) {
      const reply = await connection.send({ action, timestamp: Date.now() });
      assert.deepEqual(Object.keys(reply), ['data']);
      assert.equal(reply.data.success, true);
    }
    const broken = await connection.send('{"command":');
    assert.equal(broken.data.success, false);
    assert.ok(broken.data.errorMessage);
    assert.equal((await connection.send({ action: 'ping', timestamp: 1 })).data.success, true);
  } finally {
    connection.close();
  }
});

test('tokens: issued shape, codes good once, refresh rotates, every shop command checks the token', async () => {
  assert.deepEqual(Object.keys(token).sort(), ['access_token', 'app_key', 'expires_in', 'refresh_token', 'token_type']);
  assert.equal(token.app_key, sandbox.settings.OAUTH_CLIENT_ID);

  const link = await signInLink(sandbox.settings, SUB_ACCOUNT);
  const exchange = (nick) => command(port, { command: 'EXCHANGE_TOKEN', data: { user_nick: nick, code: link.searchParams.get('token') } });
  assert.equal((await exchange('星河定制')).success, false, 'a code is good for its own shop only');
  assert.equal((await exchange(link.searchParams.get('nick'))).success, true);
  const again = await exchange(link.searchParams.get('nick'));
  assert.equal(again.success, false);
  assert.ok(again.errorMessage);

  const refreshed = await command(port, { command: 'REFRESH_TOKEN', data: { refresh_token: token.refresh_token, app_key: token.app_key } });
  assert.equal(refreshed.success, true);
  assert.notEqual(refreshed.data.token.access_token, token.access_token);
  const reused = await command(port, { command: 'REFRESH_TOKEN', data: { refresh_token: token.refresh_token, app_key: token.app_key } });
  assert.equal(reused.success, false);
  assert.equal(reused.data.errorMessage, reused.errorMessage, 'the refresh failure is also inside R.data');
  assert.equal((await send('GET_ORDER_TID', { tid: '1' }, refreshed.data.token.access_token)).errorMessage, '订单不存在: 1');

  const shopCommands = COMMAND_NAMES.filter((name) => !['EXCHANGE_TOKEN', 'REFRESH_TOKEN'].includes(name));
  assert.equal(shopCommands.length, 11);
  for (const name of shopCommands) {
    for (const bad of [undefined, '', 'sbxa_unknown']) {
      const R = await command(port, { command: name, token: bad, data: {} });
      assert.equal(R.success, false, `${name} with token ${bad}`);
      assert.match(R.errorMessage, /access_token/);
    }
  }
});

test('a token file keeps sign-ins across restarts, as digests only', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sandbox-tokens-'));
  const tokenFile = path.join(dir, 'tokens.json');
  try {
    const first = await startTestSandbox({ tokenFile });
    const kept = await signIn(first, MAIN).finally(() => first.stop());
    const text = fs.readFileSync(tokenFile, 'utf8');
    assert.ok(!text.includes(kept.access_token) && !text.includes(kept.refresh_token));
    const second = await startTestSandbox({ tokenFile });
    try {
      const R = await command(second.settings.ORDER_SERVER_PORT, { command: 'GET_TRADES_SOLD_NEW', token: kept.access_token, data: {} });
      assert.equal(R.success, true);
    } finally {
      await second.stop();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('an expired access token is refused', async () => {
  const shortLived = await startTestSandbox({ tokenLifetimeS: 0 });
  try {
    const expired = await signIn(shortLived, MAIN);
    const R = await command(shortLived.settings.ORDER_SERVER_PORT, { command: 'GET_ORDER_TID', token: expired.access_token, data: { tid: '1' } });
    assert.equal(R.success, false);
    assert.match(R.errorMessage, /过期/);
  } finally {
    await shortLived.stop();
  }
});

test('GET_TRADES_SOLD_NEW pages and applies every filter of the query', async () => {
  const all = await allOrders();
  assert.ok(all.length >= 140);
  const day = all[20].created.slice(0, 10);
  const cases = [
    [{ status: 'WAIT_SELLER_SEND_GOODS' }, (o) => o.status === 'WAIT_SELLER_SEND_GOODS'],
    [{ start_created: day, end_created: day }, (o) => o.created.startsWith(day)],
    [{ start_created: day }, (o) => o.created.slice(0, 10) >= day],
    [{ num_iid: 680012345601 }, (o) => (o.orders || []).some((l) => l.num_iid === 680012345601)],
    [{ num_iid: null }, () => false],
    [{ download_img: true }, (o) => o.imgdownload === true],
    [{ download_img: false }, (o) => o.imgdownload !== true],
    [{ seller_flag: true }, (o) => o.seller_memo !== ''],
    [{ seller_flag: false }, (o) => o.seller_memo === ''],
    [{ custom_tools: ['vyn'] }, (o) => o.c2btype === 'vyn'],
    [{ custom_tools: ['no'] }, (o) => o.c2btype === 'no'],
    [{ custom_tools: ['other'] }, (o) => !['vyn', 'afterbuy', 'no'].includes(o.c2btype)],
    [{ custom_tools: ['vyn', 'afterbuy'], status: 'WAIT_SELLER_SEND_GOODS', download_img: false }, (o) => ['vyn', 'afterbuy'].includes(o.c2btype) && o.status === 'WAIT_SELLER_SEND_GOODS' && !o.imgdownload],
    [{ vyn_text: true }, (o) => o.vyn_text === true],
    [{ vyn_text: false }, (o) => o.vyn_text !== true],
    [{ exportmemo: true }, (o) => o.exportmemo === true],
    [{ exportmemo: false }, (o) => o.exportmemo !== true],
  ];
  const unset = { status: '', start_created: '', end_created: '', download_img: '', seller_flag: '', custom_tools: '', vyn_text: '', exportmemo: '' };
  for (const [filter, keep] of cases) {
    const expected = all.filter(keep);
    const R = await send('GET_TRADES_SOLD_NEW', { page_no: 1, page_size: 100, ...unset, ...filter });
    assert.equal(R.success, true, JSON.stringify(filter));
    assert.equal(R.data.total_num, expected.length, JSON.stringify(filter));
    assert.deepEqual(R.data.order_list.map((o) => o.tid), expected.slice(0, 100).map((o) => o.tid), JSON.stringify(filter));
    if (filter.num_iid !== null) assert.ok(expected.length > 0, `sample data has orders for ${JSON.stringify(filter)}`);
  }
  const page3 = await send('GET_TRADES_SOLD_NEW', { page_no: 3, page_size: 15 });
  assert.deepEqual(page3.data.order_list.map((o) => o.tid), all.slice(30, 45).map((o) => o.tid));

  for (const bad of [{ page_size: 101 }, { page_no: 0 }, { download_img: 'yes' }, { custom_tools: 'vyn' }, { start_created: '2024/01/01' }, { status: 5 }]) {
    const R = await send('GET_TRADES_SOLD_NEW', { page_no: 1, page_size: 15, ...bad });
    assert.equal(R.success, false, JSON.stringify(bad));
    assert.ok(R.errorMessage);
  }
});

test('GET_ORDER_TID finds an order by text or number; other shops keep their own orders', async () => {
  const [first] = await allOrders();
  const R = await send('GET_ORDER_TID', { tid: first.tid });
  assert.deepEqual(R.data.info, first);

  const numeric = await signIn(sandbox, NUMERIC);
  const list = await send('GET_TRADES_SOLD_NEW', { page_no: 1, page_size: 15 }, numeric.access_token);
  const tid = list.data.order_list[0].tid;
  assert.equal(typeof tid, 'number');
  assert.equal((await send('GET_ORDER_TID', { tid: String(tid) }, numeric.access_token)).data.info.tid, tid);
  assert.equal((await send('GET_ORDER_TID', { tid }, numeric.access_token)).success, true);
  assert.equal((await send('GET_ORDER_TID', { tid: first.tid }, numeric.access_token)).success, false);
});

test('TRADE_IMG_LIST answers the known pictures with copy counts', async () => {
  const all = await allOrders();
  const line = all.flatMap((o) => o.orders || []).find((l) => {
    try {
      return JSON.parse(l.customization).pic.length >= 2;
    } catch {
      return false;
    }
  });
  const urls = JSON.parse(line.customization).pic.map((p) => p.url);
  const R = await send('TRADE_IMG_LIST', { url_list: [`${urls[0]}&preview=true`, ...urls.slice(1), 'http://127.0.0.1:1/elsewhere.png'] });
  assert.equal(R.success, true);
  const entries = R.data.list.flatMap((group) => group.order);
  assert.deepEqual(entries.map((e) => e.url), urls);
  for (const entry of entries) assert.ok(Number.isInteger(entry.copy) && entry.copy >= 1);
});

test('VYN_ORDER_OAID reveals a receiver, some with a virtual number', async () => {
  const all = await allOrders();
  const receivers = [];
  for (const order of all.slice(0, 40)) {
    const R = await send('VYN_ORDER_OAID', { tid: order.tid });
    const receiver = R.data.top_oaid_decrypt_response.receiver_list.receiver[0];
    for (const member of ['name', 'mobile', 'city', 'district', 'address_detail']) assert.equal(typeof receiver[member], 'string');
    assert.match(receiver.secret_no_expire_time, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
    receivers.push(receiver);
  }
  assert.ok(receivers.some((r) => r.mobile.includes('-')));
  assert.ok(receivers.some((r) => !r.mobile.includes('-')));
});

test('seller defaults, memos and flags', async () => {
  const sub = await signIn(sandbox, SUB_ACCOUNT);
  const numeric = await signIn(sandbox, NUMERIC);
  const flagOf = (t, nick, sellerId) => send('VYN_GET_SELLER_FLAG', { user_nick: nick, seller_id: sellerId }, t.access_token);
  assert.deepEqual((await flagOf(token, '青柠手作旗舰店', MAIN)).data, { seller_remarks: '|', seller_flag: 1 });
  assert.deepEqual((await flagOf(sub, '木棉工坊', SUB_ACCOUNT)).data, { seller_remarks: '；', seller_flag: -1 });
  assert.deepEqual((await flagOf(numeric, '星河定制', NUMERIC)).data, {});
  assert.equal((await flagOf(token, '青柠手作旗舰店', SUB_ACCOUNT)).success, false);

  const [order] = await allOrders();
  const memo = (flag, text) => send('TRADE_MEMO_UPDATE', {
    tid: String(order.tid), token: token.access_token, user_nick: '青柠手作旗舰店', seller_remarks: '|', flag, memo: text, seller_id: MAIN,
  });
  assert.equal((await memo(3, '已确认|加急')).success, true);
  let info = (await send('GET_ORDER_TID', { tid: order.tid })).data.info;
  assert.equal(info.seller_memo, '已确认|加急');
  assert.equal(info.seller_flag, 3);
  assert.equal((await memo(-1, '只改备注')).success, true);
  info = (await send('GET_ORDER_TID', { tid: order.tid })).data.info;
  assert.deepEqual([info.seller_memo, info.seller_flag], ['只改备注', 3]);
  const refused = await memo(6, 'x');
  assert.equal(refused.success, false);
  assert.ok(refused.errorMessage);
});

test('VYN_ORDER_ZIP packs after a delay and only then serves the archive', async () => {
  const all = await allOrders();
  const order = all.find((o) => o.c2btype === 'vyn' && !o.imgzip && JSON.parse(o.orders[0].customization || '{"pic":[]}').pic.length > 0);
  const url = `${sandbox.settings.VUE_APP_BASE_API}/zip/${order.tid}.zip`;
  assert.equal((await fetch(url)).status, 404);
  assert.equal((await send('VYN_ORDER_ZIP', { tid: order.tid, seller_id: MAIN })).success, true);
  assert.equal((await send('GET_ORDER_TID', { tid: order.tid })).data.info.imgzip, false);
  let info;
  for (let i = 0; i < 50 && !(info && info.imgzip); i++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    info = (await send('GET_ORDER_TID', { tid: order.tid })).data.info;
  }
  assert.equal(info.imgzip, true);
  const archive = Buffer.from(await (await fetch(url)).arrayBuffer());
  assert.equal(archive.readUInt32LE(0), 0x04034b50);

  const plain = all.find((o) => o.c2btype === 'no');
  assert.equal((await send('VYN_ORDER_ZIP', { tid: plain.tid, seller_id: MAIN })).success, false);
});

test('refunds, memo table export and download marks', async () => {
  const all = await allOrders();
  const refund = all.find((o) => (o.orders || []).some((l) => l.refund_status === 'WAIT_SELLER_AGREE'));
  assert.equal((await send('RP_REFUNDS_AGREE', { trade_id: refund.tid })).success, true);
  const again = await send('RP_REFUNDS_AGREE', { trade_id: refund.tid });
  assert.equal(again.success, false);
  assert.ok(again.errorMessage);

  const ticked = all.filter((o) => o.vyn_text && !o.exportmemo).slice(0, 3).map((o) => o.tid);
  const exported = await send('SELLER_EXPORT_VYN_MEMO', { tid_list: ticked });
  const [folder, name, ...rest] = exported.data.url.split('/');
  assert.ok(folder && rest.length === 0);
  assert.equal(name, `${ticked[0]}.xlsx`);
  const table = Buffer.from(await (await fetch(`${sandbox.settings.MEMO_TABLE_BASE_URL}/${exported.data.url}`)).arrayBuffer());
  assert.equal(table.readUInt32LE(0), 0x04034b50);
  assert.ok(table.includes(Buffer.from('xl/worksheets/sheet1.xml')));
  assert.equal((await send('SELLER_EXPORT_VYN_MEMO', { tid_list: [] })).success, false);

  const packed = all.find((o) => o.imgzip && !o.imgdownload);
  await send('DOWNLOAD_ORDER_PIC', { tid: packed.tid });
  await send('SELLER_SAVE_EXPORTMEMO', { tid_list: ticked });
  assert.equal((await send('GET_ORDER_TID', { tid: packed.tid })).data.info.imgdownload, true);
  for (const tid of ticked) assert.equal((await send('GET_ORDER_TID', { tid })).data.info.exportmemo, true);
});

test('a refused command answers its reason and changes nothing, until cleared or its count runs out', async () => {
  const control = new URL('/__sandbox/fault', sandbox.settings.VUE_APP_BASE_API);
  const refuse = async (query) => {
    control.search = new URLSearchParams(query);
    return fetch(control, { method: 'POST' });
  };
  const imgdownload = async (tid) => (await send('GET_ORDER_TID', { tid })).data.info.imgdownload;
  const [first, second] = (await allOrders()).filter((o) => o.imgzip && !o.imgdownload);

  assert.equal((await refuse({ refuse: 'DOWNLOAD_ORDER_PIC' })).status, 200);
  for (let n = 0; n < 2; n++) {
    const refused = await send('DOWNLOAD_ORDER_PIC', { tid: first.tid });
    assert.equal(refused.success, false);
    assert.equal(refused.errorMessage, '沙箱拒绝了命令 DOWNLOAD_ORDER_PIC');
  }
  assert.equal(await imgdownload(first.tid), false, 'a refused mark was set');
  // A refusal needs a valid token first, and leaves the other commands alone.
  assert.match((await send('DOWNLOAD_ORDER_PIC', { tid: first.tid }, 'nonsense')).errorMessage, /token/);
  await fetch(control, { method: 'DELETE' });
  assert.equal((await send('DOWNLOAD_ORDER_PIC', { tid: first.tid })).success, true);
  assert.equal(await imgdownload(first.tid), true);

  assert.equal((await refuse({ refuse: 'DOWNLOAD_ORDER_PIC', times: '1' })).status, 200);
  assert.equal((await send('DOWNLOAD_ORDER_PIC', { tid: second.tid })).success, false);
  assert.equal((await send('DOWNLOAD_ORDER_PIC', { tid: second.tid })).success, true);
  assert.equal((await refuse({ refuse: 'DOWNLOAD_ORDER_PIC', times: '0' })).status, 400);
  assert.equal((await refuse({ refuse: '' })).status, 400);
});

test('with close-after-reply the server ends the connection after its answer', async () => {
  const closing = await startTestSandbox({ closeAfterReply: true });
  try {
    const connection = orderConnection(closing.settings.ORDER_SERVER_PORT);
    const ended = new Promise((resolve) => connection.socket.on('end', resolve));
    assert.equal((await connection.send({ action: 'connect', timestamp: 1 })).data.success, true);
    await ended;
    connection.close();
  } finally {
    await closing.stop();
  }
});

test('a "no-token" fault armed for a sign-in command answers success without a token, then serves again', async () => {
  const control = new URL('/__sandbox/fault', sandbox.settings.VUE_APP_BASE_API);
  const mine = await signIn(sandbox, NUMERIC);
  const refresh = () => command(port, { command: 'REFRESH_TOKEN', data: { refresh_token: mine.refresh_token, app_key: mine.app_key } });
  control.search = new URLSearchParams({ command: 'REFRESH_TOKEN', fault: 'no-token', times: '2' });
  assert.equal((await fetch(control, { method: 'POST' })).status, 200);
  assert.deepEqual(await refresh(), { success: true, data: {} });
  assert.deepEqual(await refresh(), { success: true, data: {} });
  // The refresh token was not used up by the faulty replies.
  assert.ok((await refresh()).data.token.access_token);

  for (const [name, fault] of [['GET_ORDER_TID', 'no-token'], ['REFRESH_TOKEN', 'nonsense']]) {
    control.search = new URLSearchParams({ command: name, fault });
    assert.equal((await fetch(control, { method: 'POST' })).status, 400, `${name} ${fault}`);
  }
  assert.equal(sandbox.faults.armCommand('EXCHANGE_TOKEN', 'no-token', 1), null);
  assert.equal((await fetch(control, { method: 'DELETE' })).status, 200);
  assert.equal(sandbox.faults.takeCommand('EXCHANGE_TOKEN'), undefined);
});

test('order server faults: the page size ignored, replies held back, the server stopped and started again', async () => {
  const page = (size) => send('GET_TRADES_SOLD_NEW', { page_no: 2, page_size: size });
  sandbox.faults.ignorePageSize = true;
  const ignored = await page(15);
  assert.deepEqual([ignored.data.order_list.length, ignored.data.total_num], [150 - 15, 150]);
  sandbox.faults.clear();
  assert.equal((await page(15)).data.order_list.length, 15);

  assert.equal(sandbox.faults.holdReplies('TRADE_IMG_LIST', 300), null);
  const connection = orderConnection(port);
  try {
    const asked = Date.now();
    const held = connection.send({ command: 'TRADE_IMG_LIST', token: token.access_token, data: { url_list: [] } });
    assert.equal((await held).data.success, true);
    assert.ok(Date.now() - asked >= 290, 'the reply left early');
  } finally {
    connection.close();
    sandbox.faults.clear();
  }

  await sandbox.stopOrderServer();
  await assert.rejects(command(port, { action: 'ping', timestamp: 1 }), /ECONNREFUSED/);
  await sandbox.startOrderServer();
  assert.equal((await send('GET_TRADES_SOLD_NEW', { page_no: 1, page_size: 15 })).success, true, 'the same token still counts');
});
