// The page's copies of the server's orders and line items, and the rules their display reads.

export const ORDER_MIN_AGE_MS = 300000

export const TRADE_STATUS_TEXT = Object.freeze({
  WAIT_BUYER_PAY: '等待买家付款',
  WAIT_SELLER_SEND_GOODS: '等待卖家发货',
  SELLER_CONSIGNED_PART: '卖家部分发货',
  WAIT_BUYER_CONFIRM_GOODS: '等待买家确认收货',
  TRADE_BUYER_SIGNED: '买家已签收（货到付款专用）',
  TRADE_FINISHED: '交易成功',
  TRADE_CLOSED: '交易关闭',
  TRADE_CLOSED_BY_TAOBAO: '交易被淘宝关闭',
  TRADE_NO_CREATE_PAY: '没有创建外部交易（支付宝交易）',
  WAIT_PRE_AUTH_CONFIRM: '余额宝0元购合约中',
  PAY_PENDING: '外卡支付付款确认中',
  ALL_WAIT_PAY: '所有买家未付款的交易',
  ALL_CLOSED: '所有关闭的交易',
  PAID_FORBID_CONSIGN: '该状态代表订单已付款但是处于禁止发货状态',
  FRONT_NOPAID_FINAL_NOPAID: '（定金未付尾款未付），对于这一类状态的订单，卖家ERP中可暂不处理',
  FRONT_PAID_FINAL_NOPAID: '（定金已付尾款未付），对于这一类订单，可以保持HOLD状态，继续等待并且着手准备排期',
  FRONT_PAID_FINAL_PAID: '（定金和尾款都付），对于这一类订单，需要安排发货',
})

export const REFUND_STATUS_TEXT = Object.freeze({
  WAIT_SELLER_AGREE: '买家已经申请退款，等待卖家同意',
  WAIT_BUYER_RETURN_GOODS: '卖家已经同意退款，等待买家退货',
  WAIT_SELLER_CONFIRM_GOODS: '买家已经退货，等待卖家确认收货',
  SELLER_REFUSE_BUYER: '卖家拒绝退款',
  CLOSED: '退款关闭',
  SUCCESS: '退款成功',
})

export const FLAG_COLORS = Object.freeze(['#9f9f9f', '#FF0020', '#FFF14E', '#00FE52', '#0049E9', '#E700EB'])

// Codes outside the tables show as themselves.
export const statusText = (code) => TRADE_STATUS_TEXT[code] ?? code
export const refundText = (code) => REFUND_STATUS_TEXT[code] ?? code

const HIDDEN_TEXT_IDS = ['template', 'design']

// The parsed customisation text, or null when it is absent or does not read.
export function parseCustomization(text, context = '') {
  if (text === undefined || text === null || text === '') return null
  try {
    const parsed = JSON.parse(text)
    return typeof parsed === 'object' && parsed !== null ? parsed : null
  } catch (error) {
    console.error('解析定制信息失败:', context, error)
    return null
  }
}

export const customPictures = (data) => (Array.isArray(data?.pic) ? data.pic : [])

// The text entries a seller reads: neither the template marker nor the design entry.
export const shownTexts = (data) =>
  Array.isArray(data?.text) ? data.text.filter((entry) => !HIDDEN_TEXT_IDS.includes(entry?.id)) : []

// A customisation that reads but carries nothing the seller can use.
export const isEmptyCustomization = (data) =>
  data !== null && customPictures(data).length === 0 && shownTexts(data).length === 0

export function normalizeLineItem(item) {
  return {
    ...item,
    showVirtualPhoneTip: false,
    customImages: [],
    customizationData: parseCustomization(item.customization, item.oid),
  }
}

// The last line whose customisation reads with a text list decides.
export function templateTypeOf(lines) {
  let tempType = false
  for (const line of lines) {
    if (!line.customization) continue
    const texts = line.customizationData?.text
    if (!Array.isArray(texts)) continue
    tempType = texts.some((entry) => entry?.id === 'template')
  }
  return tempType
}

export function normalizeOrder(order) {
  const orders = Array.isArray(order.orders) ? order.orders.map(normalizeLineItem) : []
  return { ...order, isExpanded: false, isVirtualAddress: false, userInfo: undefined, orders, tempType: templateTypeOf(orders) }
}

// An order is settled five minutes after it was created; one without a time never is.
export function isSettled(order, now = Date.now()) {
  if (!order.created) return false
  const created = new Date(String(order.created).replace(/-/g, '/')).getTime()
  return now > created + ORDER_MIN_AGE_MS
}

// A Quillora order not packed yet whose customisation has pictures.
export const hasPicturesToPack = (order) =>
  order.c2btype === 'vyn' && !order.imgzip && order.orders.some((line) => customPictures(line.customizationData).length > 0)

// The SKU text as lines, each pair's first ":" shown as "：".
export const skuLines = (sku) => (sku ? String(sku).split(';').map((pair) => pair.replace(':', '：')) : [])

// The text tied to the seller's order number compares equal whether it came as text or number.
export const sameOrder = (a, b) => String(a) === String(b)
