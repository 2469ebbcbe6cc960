'use strict';
const { parseLocalDate } = require('./time-text');

const MAX_PAGE_SIZE = 100;
const KNOWN_TOOLS = ['vyn', 'afterbuy', 'no'];
// Yes/no filters: query member -> whether an order has the property.
const FLAG_FILTERS = {
  download_img: (o) => o.imgdownload === true,
  seller_flag: (o) => typeof o.seller_memo === 'string' && o.seller_memo !== '',
  vyn_text: (o) => o.vyn_text === true,
  exportmemo: (o) => o.exportmemo === true,
};

const unset = (value) => value === undefined || value === '';
const badMember = (name) => ({ error: `参数错误: ${name}` });

function positiveInteger(value, fallback) {
  if (value === undefined) return fallback;
  const number = typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : value;
  return Number.isInteger(number) && number >= 1 ? number : null;
}

// The filters of one GET_TRADES_SOLD_NEW request, or {error} for a member of
// the wrong kind. An empty text leaves its filter out.
function readQuery(data) {
  const pageNo = positiveInteger(data.page_no, 1);
  if (pageNo === null) return badMember('page_no');
  const pageSize = positiveInteger(data.page_size, 15);
  if (pageSize === null || pageSize > MAX_PAGE_SIZE) return badMember('page_size');
  const tests = [];
  if (!unset(data.status)) {
    if (typeof data.status !== 'string') return badMember('status');
    tests.push((o) => o.status === data.status);
  }
  for (const name of ['start_created', 'end_created']) {
    if (unset(data[name])) continue;
    if (typeof data[name] !== 'string' || !parseLocalDate(data[name])) return badMember(name);
    const day = data[name];
    tests.push(name === 'start_created' ? (o) => o.created.slice(0, 10) >= day : (o) => o.created.slice(0, 10) <= day);
  }
  if (data.num_iid !== undefined) {
    // A keyword that is no number arrives as null and finds nothing.
    const numIid = typeof data.num_iid === 'string' && /^\d+$/.test(data.num_iid) ? Number(data.num_iid) : data.num_iid;
    if (numIid !== null && !Number.isFinite(numIid)) return badMember('num_iid');
    tests.push((o) => numIid !== null && (o.orders || []).some((line) => line.num_iid === numIid));
  }
  for (const [name, has] of Object.entries(FLAG_FILTERS)) {
    if (unset(data[name])) continue;
    if (typeof data[name] !== 'boolean') return badMember(name);
    const wanted = data[name];
    tests.push((o) => has(o) === wanted);
  }
  if (!unset(data.custom_tools)) {
    const tools = data.custom_tools;
    if (!Array.isArray(tools) || !tools.every((t) => typeof t === 'string')) return badMember('custom_tools');
    tests.push((o) => tools.includes(KNOWN_TOOLS.includes(o.c2btype) ? o.c2btype : 'other'));
  }
  return { pageNo, pageSize, tests };
}

// Orders are kept newest first, as the marketplace lists them. A server that
// `ignorePageSize` answers every matching order from the page's first one on.
function queryOrders(orders, data, { ignorePageSize = false } = {}) {
  const query = readQuery(data);
  if (query.error) return query;
  const matching = orders.filter((o) => query.tests.every((test) => test(o)));
  const start = (query.pageNo - 1) * query.pageSize;
  const end = ignorePageSize ? matching.length : start + query.pageSize;
  return { order_list: matching.slice(start, end), total_num: matching.length };
}

module.exports = { queryOrders };
