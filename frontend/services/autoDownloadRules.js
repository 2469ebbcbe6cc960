// The automatic sweep's rules: which accounts may sweep, which pages to fetch, which orders to
// queue, and the archive's file name.

export const PAGE_SIZE = 50
export const PAGES_IN_FLIGHT = 3
export const WAITING_STATUS = 'WAIT_SELLER_SEND_GOODS'
export const CUSTOM_TOOLS = Object.freeze(['vyn', 'afterbuy'])
const NAME_LIMIT = 255
// The file system counts a name's bytes, and Chinese text takes three a character: room is left
// for ".zip" and the "(n)" the native side adds when the name is taken.
const NAME_BYTES = 240
const FORBIDDEN_IN_NAME = /[<>/\\|:*?"]/g

// The sweep judges expiry by the lifetime the server gave, not the account store's fixed two hours.
export function isTokenExpired(account, now = Date.now()) {
  if (!account?.lastLoginTime || !account?.expires_in) return true
  return now > account.lastLoginTime + account.expires_in * 1000
}

export const hasFolder = (config) => typeof config?.defaultDownloadPath === 'string' && config.defaultDownloadPath.trim() !== ''

// The query of one page, members in the order they are sent.
export const pageQuery = (pageNo) => ({
  page_no: pageNo,
  page_size: PAGE_SIZE,
  custom_tools: [...CUSTOM_TOOLS],
  download_img: false,
  end_created: '',
  exportmemo: '',
  seller_flag: '',
  start_created: '',
  status: WAITING_STATUS,
})

// Pages 2 to the last, in groups fetched together after page 1.
export function pageBatches(total) {
  const batches = []
  for (let page = 2; page <= Math.ceil(total / PAGE_SIZE); page++) {
    if ((page - 2) % PAGES_IN_FLIGHT === 0) batches.push([])
    batches.at(-1).push(page)
  }
  return batches
}

function textEntries(line) {
  const customization = JSON.parse(line.customization)
  return Array.isArray(customization?.text) ? customization.text : []
}

export function checkTemplateType(line) {
  try {
    return textEntries(line).some((entry) => entry?.id === 'template')
  } catch {
    return false
  }
}

// Packed, not yet marked downloaded, made with one of the two tools, and a template order by its
// last line item.
export function isSweepCandidate(order) {
  const lines = order?.orders
  if (!Array.isArray(lines) || order.imgzip !== true || order.imgdownload === true) return false
  if (!CUSTOM_TOOLS.includes(order.c2btype)) return false
  return lines.length > 0 && checkTemplateType(lines.at(-1))
}

export const archiveUrl = (apiBase, tid) => `${apiBase}/zip/${tid}.zip`

function namePartsOfLine(line) {
  const parts = []
  if (line.sku_properties_name) parts.push(String(line.sku_properties_name).replace(':', '_'))
  if (!line.customization) return parts
  let entries
  try {
    entries = textEntries(line)
  } catch (error) {
    console.error('Failed to parse customization for image name:', error)
    return parts
  }
  for (const entry of entries) {
    if (!entry || entry.id === 'design' || entry.id === 'template') continue
    if (entry.key) parts.push(`${entry.key}_${entry.content}`)
    else if (entry.content) parts.push(String(entry.content).replace('：', '_'))
  }
  return parts
}

const utf8Bytes = (character) => {
  const point = character.codePointAt(0)
  if (point < 0x80) return 1
  if (point < 0x800) return 2
  return point < 0x10000 ? 3 : 4
}

// At most 255 UTF-16 units and as many bytes as a file name can hold, never through a character:
// half a surrogate pair is no text the native side can take as a file name.
function cut(text) {
  let kept = ''
  let bytes = 0
  for (const character of text) {
    bytes += utf8Bytes(character)
    if (kept.length + character.length > NAME_LIMIT || bytes > NAME_BYTES) break
    kept += character
  }
  return kept
}

export function generateImageName(order) {
  if (!order) return ''
  const parts = [order.buyer_nick ?? '', `<${order.tid}>`]
  for (const line of order.orders ?? []) parts.push(...namePartsOfLine(line))
  return cut(parts.join('_').replace(FORBIDDEN_IN_NAME, ''))
}

// A download of that archive that is waiting, running, paused or done: the next sweep leaves the
// order alone until the server marks it. A failed or cancelled one may be tried again.
export function hasLiveTask(tasks, url) {
  return tasks.some((task) => task.url === url && !isEnded(task.status))
}

const isEnded = (status) => status === 'Cancelled' || (typeof status === 'object' && status !== null && 'Error' in status)
