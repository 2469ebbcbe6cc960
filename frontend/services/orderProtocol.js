// The order server's vocabulary: the request envelope, the connection texts, the result object R
// of a reply, and what a failed command shows the seller.

// `token`: whether the envelope carries the access token. `failure`: what a failed command shows,
// null when it shows nothing: its fixed `text`; R's errorMessage, when R carries one, in place of
// the text ('preferred'), never ('ignored'), or as all there is to show ('only'); and
// `exchangeFailed`, shown in place of the text when no R came back at all.
export const ORDER_COMMANDS = Object.freeze({
  EXCHANGE_TOKEN: { token: false, failure: { text: null, errorMessage: 'only' } },
  REFRESH_TOKEN: { token: false, failure: null },
  // The order page's list request; the sweep and a re-read of one order show nothing.
  GET_TRADES_SOLD_NEW: { token: true, failure: { text: '加载订单列表失败', errorMessage: 'preferred' } },
  GET_ORDER_TID: { token: true, failure: { text: '加载订单列表失败', errorMessage: 'preferred' } },
  TRADE_IMG_LIST: { token: true, failure: null },
  VYN_ORDER_OAID: { token: true, failure: { text: '获取虚拟地址失败', errorMessage: 'ignored' } },
  VYN_GET_SELLER_FLAG: { token: true, failure: null },
  TRADE_MEMO_UPDATE: { token: true, failure: { text: '备注失败', errorMessage: 'preferred' } },
  VYN_ORDER_ZIP: {
    token: true,
    failure: { text: '图片打包失败', errorMessage: 'preferred', exchangeFailed: '订单打包中，请稍后刷新页面重新查看' },
  },
  RP_REFUNDS_AGREE: { token: true, failure: { text: '退款操作失败', errorMessage: 'preferred' } },
  SELLER_EXPORT_VYN_MEMO: { token: true, failure: { text: '表格导出失败', errorMessage: 'preferred' } },
  DOWNLOAD_ORDER_PIC: { token: true, failure: null },
  SELLER_SAVE_EXPORTMEMO: { token: true, failure: null },
})

function commandOf(name) {
  const command = ORDER_COMMANDS[name]
  if (!command) throw new Error(`unknown order server command: ${name}`)
  return command
}

// The request text: compact, members in the order command, token, data. A token of null or
// undefined is left out (the order page passes '' when it has none, and '' is sent).
export function buildRequest(name, data = {}, token) {
  const envelope = { command: name }
  if (commandOf(name).token && token !== undefined && token !== null) envelope.token = token
  envelope.data = data
  return JSON.stringify(envelope)
}

export const connectMessage = () => ({ action: 'connect', timestamp: Date.now() })
export const pingMessage = () => ({ action: 'ping', timestamp: Date.now() })

// R of a session's result, or null when the exchange failed or the reply carried no R.
export function resultOf(sessionResult) {
  const r = sessionResult?.success === true ? sessionResult.data : undefined
  return typeof r === 'object' && r !== null ? r : null
}

// The token record of a successful EXCHANGE_TOKEN or REFRESH_TOKEN, or null when the reply
// carries none with both tokens: saving such a reply would leave the account with empty tokens.
export function tokenOf(r) {
  const token = r?.data?.token
  const usable = (text) => typeof text === 'string' && text !== ''
  return typeof token === 'object' && token !== null && usable(token.access_token) && usable(token.refresh_token)
    ? token
    : null
}

const carriesErrorMessage = (r) => typeof r?.errorMessage === 'string' && r.errorMessage !== ''

// What to show for a command's outcome, as message options ({ type, message }), or null when the
// command succeeded or shows nothing.
export function failureMessage(name, sessionResult) {
  const failure = commandOf(name).failure
  const r = resultOf(sessionResult)
  if (r?.success === true || !failure) return null
  if (failure.errorMessage === 'only') {
    return carriesErrorMessage(r) ? { type: 'error', message: r.errorMessage } : null
  }
  if (!r && failure.exchangeFailed) return { type: 'warning', message: failure.exchangeFailed }
  if (failure.errorMessage === 'preferred' && carriesErrorMessage(r)) return { type: 'error', message: r.errorMessage }
  return { type: 'error', message: failure.text }
}
