// The texts and records of the order actions: the receiver line, the copied address, and the
// memo dialog's data.

const text = (value) => (value === undefined || value === null ? '' : String(value))

function receiverLine(name, mobile, city, district, address) {
  const parts = [text(name)]
  if (mobile) parts.push(` ${mobile}`)
  if (city) parts.push(` ${city}${text(district)}${text(address)}`)
  return parts.filter((part) => part !== '').join(' ')
}

// The one-line receiver of an order (masked) or of a revealed receiver.
export function formatReceiver(source, revealed = false) {
  if (!source) return ''
  if (revealed) return receiverLine(source.name, source.mobile, source.city, source.district, source.address_detail)
  if (!source.receiver_name) return ''
  return receiverLine(source.receiver_name, source.receiver_mobile, source.receiver_city, source.receiver_district, source.receiver_address)
}

// What "一键复制" puts on the clipboard: the revealed receiver while shown, else the masked one.
export function addressCopyText(order) {
  const r = order.isVirtualAddress && order.userInfo ? order.userInfo : null
  const fields = r
    ? [r.name, r.mobile, `${text(r.city)}${text(r.district)}${text(r.address_detail)}`]
    : [order.receiver_name, order.receiver_mobile, `${text(order.receiver_city)}${text(order.receiver_district)}${text(order.receiver_address)}`]
  return fields.map(text).join(' ').trim()
}

// A revealed mobile with an extension is a virtual number.
export const isVirtualNumber = (order) => Boolean(order.isVirtualAddress && text(order.userInfo?.mobile).includes('-'))

// The seller's separator and default flag; a failed request gives the fallbacks.
export function sellerDefaults(data) {
  return {
    separator: data?.seller_remarks ?? ',',
    defaultFlag: data?.seller_flag ?? 0,
  }
}

// The order's customisation texts as a memo: keyed entries by content, the others by the value
// after their first "：".
function memoFromCustomization(customization, separator) {
  let data
  try {
    data = JSON.parse(customization)
  } catch (error) {
    console.error('解析订单定制信息失败:', error)
    return ''
  }
  const entries = Array.isArray(data?.text) ? data.text.filter((entry) => entry?.id !== 'template') : []
  return entries
    .map((entry) => {
      const content = text(entry?.content)
      if (entry?.key) return content
      const value = content.split('：')[1] ?? ''
      return value === '' ? content : value
    })
    .join(separator)
}

// The memo dialog's data for an order, without `seller_id` (added when sent).
export function buildRemarkData(order, defaults, { token, shopNick }) {
  const { separator, defaultFlag } = sellerDefaults(defaults)
  let memo = ''
  if (order.seller_memo) memo = order.seller_memo
  else if (order.customization) memo = memoFromCustomization(order.customization, separator)
  const flag = order.seller_flag ? order.seller_flag : defaultFlag ? defaultFlag : 0
  return {
    tid: order.tid,
    token,
    user_nick: shopNick,
    seller_remarks: defaultFlag === -1 ? ',' : separator,
    flag,
    memo,
  }
}
