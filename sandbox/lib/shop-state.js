'use strict';
const path = require('node:path');
const { writeWorkbook } = require('./xlsx');

const MEMO_HEADER = ['订单号', '买家昵称', '下单时间', '宝贝标题', 'SKU', '数量', '定制文字', '卖家备注'];

// The sample shops and everything the commands change during the run: memos,
// flags, packing, download marks, refunds and exported memo tables.
class ShopState {
  constructor({ shops, archiveDir, packDelayMs }) {
    this.shops = shops;
    this.archiveDir = archiveDir;
    this.packDelayMs = packDelayMs;
    this.packing = new Map();
    this.memoTables = new Map();
    this.exportCount = 0;
    this.runTag = Date.now().toString(36);
    this.pictures = new Map();
    for (const shop of shops) {
      for (const detail of shop.details.values()) {
        for (const line of detail.lines) for (const picture of line.pictures) this.pictures.set(picture.id, picture);
      }
    }
  }

  shopBySellerId(sellerId) {
    return this.shops.find((s) => s.profile.seller_id === sellerId);
  }

  shopByNick(nick) {
    return this.shops.find((s) => s.profile.nick === nick);
  }

  // Order numbers arrive as texts or numbers; both name the same order.
  findOrder(shop, tid) {
    if (tid === undefined || tid === null || typeof tid === 'object') return undefined;
    return shop.orders.find((o) => String(o.tid) === String(tid));
  }

  detail(shop, order) {
    return shop.details.get(String(order.tid));
  }

  hasPictures(shop, order) {
    return this.detail(shop, order).lines.some((line) => line.pictures.length > 0);
  }

  // Packing takes a while, as on the real server: the order reads as packed only
  // once the delay has passed.
  pack(shop, order) {
    const key = String(order.tid);
    if (order.imgzip || this.packing.has(key)) return;
    this.packing.set(key, setTimeout(() => {
      this.packing.delete(key);
      order.imgzip = true;
      if (order.c2btype === 'afterbuy') {
        for (const line of order.orders) if (this.linePictures(shop, order, line.oid).length > 0) line.imgzip = true;
      }
    }, this.packDelayMs));
  }

  linePictures(shop, order, oid) {
    const line = this.detail(shop, order).lines.find((l) => l.oid === oid);
    return line ? line.pictures : [];
  }

  exportMemoTable(shop, orders) {
    this.exportCount += 1;
    const key = `export-${this.runTag}-${this.exportCount}/${orders[0].tid}.xlsx`;
    const rows = [MEMO_HEADER];
    for (const order of orders) {
      const lines = order.orders && order.orders.length > 0 ? order.orders : [{}];
      for (const line of lines) {
        const design = line.oid ? this.detail(shop, order).lines.find((l) => l.oid === line.oid) : undefined;
        const texts = design ? design.texts.map((t) => (t.key ? `${t.key}：${t.content}` : t.content)).join('；') : '';
        rows.push([String(order.tid), order.buyer_nick, order.created, line.title || '', line.sku_properties_name || '',
          line.num === undefined ? '' : String(line.num), texts, order.seller_memo]);
      }
    }
    this.memoTables.set(key, writeWorkbook('备注表', rows));
    return key;
  }

  memoTable(key) {
    return this.memoTables.get(key);
  }

  // The file of /zip/<tid>.zip, only once the order is packed.
  orderArchive(tid) {
    for (const shop of this.shops) {
      const order = this.findOrder(shop, tid);
      if (order && order.imgzip && this.hasPictures(shop, order)) return path.join(this.archiveDir, 'zip', `${order.tid}.zip`);
    }
    return null;
  }

  // The file of /ozip/<tid>-<oid>.zip, only once that line of an afterbuy order is packed.
  lineArchive(tid, oid) {
    for (const shop of this.shops) {
      const order = this.findOrder(shop, tid);
      const line = order && order.c2btype === 'afterbuy' && (order.orders || []).find((l) => l.oid === oid);
      if (line && line.imgzip && this.linePictures(shop, order, oid).length > 0) {
        return path.join(this.archiveDir, 'ozip', `${order.tid}-${oid}.zip`);
      }
    }
    return null;
  }

  stop() {
    for (const timer of this.packing.values()) clearTimeout(timer);
    this.packing.clear();
  }
}

module.exports = { ShopState };
