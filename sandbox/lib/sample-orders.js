'use strict';
const { createRandom } = require('./random');
const { localDateTime } = require('./time-text');
const C = require('./catalog');

const MINUTE = 60000;
// The newest orders of the main shop, in minutes before the start: the first
// ones are younger than the five minutes after which an order counts as settled.
const RECENT_MINUTES = [1, 3, 4, 8, 20, 45];
// Orders that must exist whatever the seed does, by position (newest first).
const SPECIAL_ORDERS = [
  { 0: 'freshUnpacked', 1: 'freshUnpacked', 2: 'freshUnpacked', 3: 'freshUnpacked', 7: 'noLines', 9: 'refundPending',
    11: 'unreadable', 13: 'namingExample', 15: 'emptyCustomization', 19: 'templateThenPlain', 23: 'noLinesMember',
    27: 'packedVyn', 28: 'packedAfterbuy', 31: 'virtualNumber', 33: 'markupTexts' },
  { 1: 'refundPending', 2: 'packedVyn', 4: 'packedAfterbuy' },
  { 0: 'packedVyn', 2: 'noLines' },
];
const STATUSES = {
  WAIT_SELLER_SEND_GOODS: 55, WAIT_BUYER_PAY: 9, WAIT_BUYER_CONFIRM_GOODS: 12, TRADE_FINISHED: 10, TRADE_CLOSED: 6,
  SELLER_CONSIGNED_PART: 2, PAID_FORBID_CONSIGN: 2, TRADE_CLOSED_BY_TAOBAO: 2, WAIT_SELLER_DECIDE: 1,
};
const TOOLS = { vyn: 50, afterbuy: 20, no: 18, other: 10, yunding: 2 };
// Buyer texts that look like markup: a page must show them as the characters they are.
const MARKUP_MESSAGE = '<b>加急</b><img src="x" onerror="window.__markupRan=true">';
const MARKUP_TEXT = { id: 'name', key: '名字<i>', content: '<script>window.__markupRan=true</script>Tom' };
const REFUNDS = { WAIT_SELLER_AGREE: 3, WAIT_BUYER_RETURN_GOODS: 1, WAIT_SELLER_CONFIRM_GOODS: 1, SELLER_REFUSE_BUYER: 1, CLOSED: 1, SUCCESS: 1 };

// The sample shops with their orders. `details` holds what the server knows but
// does not list: the unmasked receiver and each line's pictures and texts.
// `bulkOrders` adds the bulk shop with that many packed template orders.
function generateShops({ seed, now, imageHost, bulkOrders = 0 }) {
  const shops = bulkOrders > 0 ? [...C.SHOPS, { ...C.BULK_SHOP, orderCount: bulkOrders }] : C.SHOPS;
  return shops.map((shop, shopIndex) => {
    const random = createRandom(seed * 31 + shopIndex);
    const details = new Map();
    const orders = [];
    let minutesAgo = 0;
    for (let i = 0; i < shop.orderCount; i++) {
      minutesAgo = shopIndex === 0 && i < RECENT_MINUTES.length ? RECENT_MINUTES[i] : minutesAgo + random.int(20, 600);
      const tid = shop.tidBase + BigInt((shop.orderCount - i) * 100);
      const special = shop.every ?? SPECIAL_ORDERS[shopIndex][i];
      const made = makeOrder(random, {
        tid: shop.numericTids ? Number(tid) : String(tid),
        created: new Date(now - minutesAgo * MINUTE),
        special, imageHost, now,
      });
      orders.push(made.order);
      details.set(String(made.order.tid), made.detail);
    }
    const profile = { nick: shop.nick, seller_id: shop.seller_id, seller_remarks: shop.seller_remarks, seller_flag: shop.seller_flag };
    return { profile, orders, details, archiveMethod: shop.archiveMethod };
  });
}

function makeOrder(random, { tid, created, special, imageHost, now }) {
  const forced = {
    freshUnpacked: { tool: 'vyn', status: 'WAIT_SELLER_SEND_GOODS', template: true, packed: false },
    refundPending: { tool: 'vyn', status: 'WAIT_SELLER_SEND_GOODS', refund: 'WAIT_SELLER_AGREE' },
    namingExample: { tool: 'vyn', status: 'WAIT_SELLER_SEND_GOODS', template: true, packed: true, downloaded: false, buyer: '小王', lines: 1 },
    templateThenPlain: { tool: 'vyn', status: 'WAIT_SELLER_SEND_GOODS', template: true, lines: 2 },
    unreadable: { tool: 'vyn', lines: 2 },
    emptyCustomization: { tool: 'vyn', lines: 1 },
    packedVyn: { tool: 'vyn', status: 'WAIT_SELLER_SEND_GOODS', template: true, packed: true, downloaded: false },
    packedAfterbuy: { tool: 'afterbuy', status: 'WAIT_SELLER_SEND_GOODS', template: true, packed: true, downloaded: false, lines: 2 },
    virtualNumber: { virtual: true },
  }[special] || {};
  const made = makeRandomOrder(random, { tid, created, special, imageHost, now, forced });
  if (special === 'markupTexts') addMarkup(made.order);
  return made;
}

// Laid over a random order, so the orders after it stay as the seed makes them.
function addMarkup(order) {
  order.buyer_message = MARKUP_MESSAGE;
  const line = (order.orders || [])[0];
  if (!line || !line.customization) return;
  let customization;
  try {
    customization = JSON.parse(line.customization);
  } catch {
    return;
  }
  customization.text.unshift(MARKUP_TEXT);
  line.customization = JSON.stringify(customization);
}

function makeRandomOrder(random, { tid, created, special, imageHost, now, forced }) {
  const tool = forced.tool ?? random.weighted(TOOLS);
  const status = forced.status ?? random.weighted(STATUSES);
  const designed = tool === 'vyn' || tool === 'afterbuy';
  const template = designed && (forced.template ?? random.chance(0.7));
  const lineCount = forced.lines ?? random.int(1, 3);
  const buyer = forced.buyer ?? random.pick(C.BUYER_NICKS);
  const place = random.pick(C.CITIES);
  const surname = random.pick(C.SURNAMES);
  const mobileTail = String(random.int(1000, 9999));
  const order = {
    tid,
    created: localDateTime(created),
    buyer_nick: buyer,
    buyer_message: random.pick(C.BUYER_MESSAGES),
    status,
    receiver_name: `${surname}**`,
    receiver_mobile: `*******${mobileTail}`,
    receiver_city: place[1],
    receiver_district: place[2],
    receiver_address: `${place[3]}***号`,
    c2btype: tool,
    imgzip: false,
    imgdownload: false,
    vyn_text: false,
    exportmemo: false,
    seller_memo: '',
    seller_flag: 0,
  };
  const virtual = forced.virtual ?? random.chance(0.3);
  const detail = {
    receiver: {
      name: surname + random.pick(C.GIVEN_NAMES),
      mobile: virtual ? `195${random.int(10000000, 99999999)}-${random.int(1000, 9999)}` : `138${random.int(1000, 9999)}${mobileTail}`,
      state: place[0], city: place[1], district: place[2],
      address_detail: `${place[3]}${random.int(1, 300)}号${random.int(1, 30)}幢${random.int(101, 2505)}室`,
      secret_no_expire_time: localDateTime(new Date(now + random.int(3, 30) * 86400000)),
    },
    lines: [],
  };

  if (special === 'noLines') order.orders = [];
  else if (special !== 'noLinesMember') {
    order.orders = [];
    for (let k = 0; k < lineCount; k++) {
      const kind = lineKind(special, k, lineCount);
      const { line, design } = makeLine(random, { tid, k, tool, template, kind, imageHost, forced });
      order.orders.push(line);
      detail.lines.push(design);
    }
  }
  order.vyn_text = detail.lines.some((l) => l.texts.length > 0);
  const pictureLines = (order.orders || []).filter((line, k) => detail.lines[k].pictures.length > 0);
  if (designed && pictureLines.length > 0 && status !== 'WAIT_BUYER_PAY') {
    if (tool === 'afterbuy') {
      for (const line of pictureLines) line.imgzip = forced.packed ?? random.chance(0.6);
      order.imgzip = pictureLines.every((line) => line.imgzip);
    } else {
      order.imgzip = forced.packed ?? random.chance(0.55);
    }
    order.imgdownload = order.imgzip && (forced.downloaded ?? random.chance(0.5));
  }
  order.exportmemo = order.vyn_text && random.chance(0.4);
  if (random.chance(0.3)) {
    order.seller_memo = random.pick(C.SELLER_MEMOS);
    order.seller_flag = random.int(1, 5);
  } else if (random.chance(0.05)) {
    order.seller_flag = random.int(1, 5);
  }
  return { order, detail };
}

function lineKind(special, k, count) {
  if (special === 'unreadable' && k === count - 1) return 'unreadable';
  if (special === 'emptyCustomization') return 'empty';
  if (special === 'templateThenPlain' && k === count - 1) return 'plain';
  if (special === 'namingExample') return 'namingExample';
  return 'normal';
}

function makeLine(random, { tid, k, tool, template, kind, imageHost, forced }) {
  const product = kind === 'namingExample' ? C.PRODUCTS[2] : random.pick(C.PRODUCTS);
  const oid = String(BigInt(tid) + BigInt(k + 1));
  const line = {
    oid,
    title: product.title,
    pic_path: `${imageHost}/item/${product.num_iid}.png`,
    num_iid: product.num_iid,
    price: product.price,
    num: random.pick([1, 1, 1, 2, '2', 3]),
  };
  const sku = kind === 'namingExample' ? '颜色:红色;尺码:L'
    : product.sku.map(([name, values]) => `${name}:${random.pick(values)}`).join(';');
  if (sku) line.sku_properties_name = sku;
  if (random.chance(0.8)) line.outer_sku_id = `QL-${product.num_iid % 1000}-${random.int(10, 99)}`;
  const refund = forced.refund && k === 0 ? forced.refund : (random.chance(0.08) ? random.weighted(REFUNDS) : '');
  if (refund) line.refund_status = refund;

  const design = { oid, pictures: [], texts: [] };
  if (kind === 'plain' || tool === 'no' || tool === 'yunding') return { line, design };
  const pictures = [];
  const texts = [];
  if (kind === 'namingExample') texts.push({ id: 'name', key: '名字', content: 'Tom' }, { id: 'wish', content: '祝福语：生日快乐' });
  if (kind !== 'empty' && tool !== 'other') {
    const count = kind === 'namingExample' ? 2 : random.int(1, 3);
    for (let n = 1; n <= count; n++) {
      const id = `${oid}_${n}`;
      const ext = random.chance(0.1) ? 'PNG' : 'png';
      const picture = { id, ext, copy: random.chance(0.7) ? 1 : random.int(2, 3), url: `${imageHost}/pic/${id}.${ext}?v=1` };
      pictures.push(picture);
    }
  }
  if (kind === 'normal' && random.chance(0.75)) {
    for (const entry of C.TEXT_ENTRIES) {
      if (!random.chance(0.6)) continue;
      const text = { id: entry.id, content: random.pick(entry.content) };
      if (entry.key) text.key = entry.key;
      texts.push(text);
    }
  }
  const markers = [];
  if (template) markers.push({ id: 'template', content: random.pick(C.TEMPLATES) });
  if (kind !== 'empty' && (tool === 'vyn' || tool === 'afterbuy') && random.chance(0.3)) markers.push({ id: 'design', content: '设计稿已确认' });
  const customization = JSON.stringify({ pic: pictures.map((p) => ({ url: p.url })), text: [...texts, ...markers] });
  // A truncated text, as the marketplace sometimes delivers: it does not parse.
  line.customization = kind === 'unreadable' ? customization.slice(0, 24) : customization;
  if (kind !== 'unreadable') {
    design.pictures = pictures;
    design.texts = texts;
  }
  return { line, design };
}

module.exports = { generateShops };
