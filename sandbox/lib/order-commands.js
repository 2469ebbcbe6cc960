'use strict';
const { queryOrders } = require('./order-query');

const ok = (data = {}) => ({ success: true, data });
const fail = (message) => ({ success: false, data: { errorMessage: message }, errorMessage: message });
const isText = (value) => typeof value === 'string' && value !== '';
const isOrderNumber = (value) => isText(value) || Number.isInteger(value);
const shortNick = (nick) => nick.split(':')[0];
const PICTURES_PER_GROUP = 2;

// Commands that name one order by `tid` (or `trade_id`): the handler gets it found.
function withOrder(member, handler) {
  return (ctx) => {
    const tid = ctx.data[member];
    if (!isOrderNumber(tid)) return fail(`参数错误: ${member}`);
    const order = ctx.state.findOrder(ctx.shop, tid);
    return order ? handler(ctx, order) : fail(`订单不存在: ${tid}`);
  };
}

function withOrderList(handler) {
  return (ctx) => {
    const list = ctx.data.tid_list;
    if (!Array.isArray(list) || list.length === 0 || !list.every(isOrderNumber)) return fail('参数错误: tid_list');
    const orders = [];
    for (const tid of list) {
      const order = ctx.state.findOrder(ctx.shop, tid);
      if (!order) return fail(`订单不存在: ${tid}`);
      orders.push(order);
    }
    return handler(ctx, orders);
  };
}

const sellerMatches = (ctx) => ctx.data.seller_id === ctx.shop.profile.seller_id;

const SIGN_IN_COMMANDS = {
  EXCHANGE_TOKEN({ data, tokens, state }) {
    if (!isText(data.code) || !isText(data.user_nick)) return fail('参数错误: user_nick, code');
    const shop = state.shopByNick(data.user_nick);
    const redeemed = tokens.redeemCode(data.code, shop ? shop.profile.seller_id : null);
    return redeemed.error ? fail(redeemed.error) : ok({ token: tokens.issueTokens(redeemed.sellerId) });
  },
  REFRESH_TOKEN({ data, tokens }) {
    if (!isText(data.refresh_token)) return fail('参数错误: refresh_token');
    const refreshed = tokens.refresh(data.refresh_token, data.app_key);
    return refreshed.error ? fail(refreshed.error) : ok({ token: refreshed.token });
  },
};

const SHOP_COMMANDS = {
  GET_TRADES_SOLD_NEW(ctx) {
    const result = queryOrders(ctx.shop.orders, ctx.data, { ignorePageSize: ctx.faults?.ignorePageSize });
    return result.error ? fail(result.error) : ok(result);
  },
  GET_ORDER_TID: withOrder('tid', (ctx, order) => ok({ info: order })),
  TRADE_IMG_LIST(ctx) {
    const urls = ctx.data.url_list;
    if (!Array.isArray(urls) || !urls.every((u) => typeof u === 'string')) return fail('参数错误: url_list');
    const entries = [];
    for (const url of urls) {
      const picture = ctx.state.pictures.get(pictureId(url));
      if (picture) entries.push({ url: picture.url, copy: picture.copy });
    }
    const list = [];
    for (let i = 0; i < entries.length; i += PICTURES_PER_GROUP) list.push({ order: entries.slice(i, i + PICTURES_PER_GROUP) });
    return ok({ list });
  },
  VYN_ORDER_OAID: withOrder('tid', (ctx, order) => {
    const { receiver } = ctx.state.detail(ctx.shop, order);
    return ok({ top_oaid_decrypt_response: { receiver_list: { receiver: [{ ...receiver, tid: String(order.tid) }] } } });
  }),
  VYN_GET_SELLER_FLAG(ctx) {
    const { profile } = ctx.shop;
    if (!sellerMatches(ctx) || ctx.data.user_nick !== shortNick(profile.nick)) return fail('店铺信息不符');
    const data = {};
    if (profile.seller_remarks !== undefined) data.seller_remarks = profile.seller_remarks;
    if (profile.seller_flag !== undefined) data.seller_flag = profile.seller_flag;
    return ok(data);
  },
  TRADE_MEMO_UPDATE: withOrder('tid', (ctx, order) => {
    const { data } = ctx;
    if (!sellerMatches(ctx) || data.user_nick !== shortNick(ctx.shop.profile.nick)) return fail('店铺信息不符');
    if (data.token !== ctx.token) return fail('参数错误: token');
    if (!Number.isInteger(data.flag) || data.flag < -1 || data.flag > 5) return fail('旗帜颜色无效');
    if (typeof data.memo !== 'string') return fail('参数错误: memo');
    order.seller_memo = data.memo;
    // -1: the seller chose no colour, so the flag stays as it was.
    if (data.flag >= 0) order.seller_flag = data.flag;
    return ok();
  }),
  VYN_ORDER_ZIP: withOrder('tid', (ctx, order) => {
    if (!sellerMatches(ctx)) return fail('店铺信息不符');
    if (!['vyn', 'afterbuy'].includes(order.c2btype) || !ctx.state.hasPictures(ctx.shop, order)) return fail('该订单没有可打包的定制图片');
    ctx.state.pack(ctx.shop, order);
    return ok();
  }),
  RP_REFUNDS_AGREE: withOrder('trade_id', (ctx, order) => {
    const waiting = (order.orders || []).filter((line) => line.refund_status === 'WAIT_SELLER_AGREE');
    if (waiting.length === 0) return fail('该订单没有待同意的退款申请');
    for (const line of waiting) line.refund_status = 'SUCCESS';
    if (order.orders.every((line) => line.refund_status === 'SUCCESS')) order.status = 'TRADE_CLOSED';
    return ok();
  }),
  SELLER_EXPORT_VYN_MEMO: withOrderList((ctx, orders) => ok({ url: ctx.state.exportMemoTable(ctx.shop, orders) })),
  DOWNLOAD_ORDER_PIC: withOrder('tid', (ctx, order) => {
    order.imgdownload = true;
    return ok();
  }),
  SELLER_SAVE_EXPORTMEMO: withOrderList((ctx, orders) => {
    for (const order of orders) order.exportmemo = true;
    return ok();
  }),
};

// "/pic/<id>.<ext>" of a picture URL, with or without the page's "&preview=true".
function pictureId(url) {
  try {
    const match = /^\/pic\/([^/]+)\.(png|PNG)$/.exec(new URL(url).pathname);
    return match ? match[1] : null;
  } catch {
    return null;
  }
}

// One request object in, the reply's result object R out.
function runCommand(request, { state, tokens, faults }) {
  if (request === null || typeof request !== 'object' || Array.isArray(request)) return fail('请求格式错误');
  if (request.action === 'connect' || request.action === 'ping') return ok({ action: request.action, timestamp: Date.now() });
  const { command, token } = request;
  const data = request.data === undefined ? {} : request.data;
  if (typeof command !== 'string') return fail('请求格式错误: command');
  if (data === null || typeof data !== 'object' || Array.isArray(data)) return fail('请求格式错误: data');
  if (SIGN_IN_COMMANDS[command]) {
    // A server that says yes and sends no token; the code or refresh token stays unused.
    if (faults && faults.takeCommand(command) === 'no-token') return ok({});
    return SIGN_IN_COMMANDS[command]({ data, tokens, state });
  }
  if (!SHOP_COMMANDS[command]) return fail(`未知命令: ${command}`);
  const access = tokens.check(token);
  if (access.error) return fail(access.error);
  const shop = state.shopBySellerId(access.sellerId);
  if (!shop) return fail('access_token无效，请重新授权');
  const refusal = faults?.refusal(command);
  if (refusal) return fail(refusal);
  return SHOP_COMMANDS[command]({ data, token, shop, state, faults });
}

const COMMAND_NAMES = [...Object.keys(SIGN_IN_COMMANDS), ...Object.keys(SHOP_COMMANDS)];

module.exports = { runCommand, fail, COMMAND_NAMES };
