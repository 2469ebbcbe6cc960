// The automatic sweep's rules: which accounts may sweep, which pages to fetch, which orders to
// queue, and the archive's file name.
import { finishName, HIDDEN_TEXT_IDS, skuPart, textEntryPart } from './archiveNaming.js'

export const PAGE_SIZE = 50
export const PAGES_IN_FLIGHT = 3
export const WAITING_STATUS = 'WAIT_SELLER_SEND_GOODS'
export const CUSTOM_TOOLS = Object.freeze(['vyn', 'afterbuy'])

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

// An entry with neither key nor content is skipped; the line's later entries still count.
function namePartsOfLine(line) {
  const parts = []
  if (line.sku_properties_name) parts.push(skuPart(line))
  if (!line.customization) return parts
  let entries
  try {
    entries = textEntries(line)
  } catch (error) {
    console.error('Failed to parse customization for image name:', error)
    return parts
  }
  for (const entry of entries) {
    if (HIDDEN_TEXT_IDS.includes(entry?.id)) continue
    const part = textEntryPart(entry)
    if (part !== null) parts.push(part)
  }
  return parts
}

export function generateImageName(order) {
  if (!order) return ''
  const parts = [order.buyer_nick ?? '', `<${order.tid}>`]
  for (const line of order.orders ?? []) parts.push(...namePartsOfLine(line))
  return finishName(parts)
}

// A download of that archive that is waiting, running, paused or done: the next sweep leaves the
// order alone until the server marks it. A failed or cancelled one may be tried again.
export function hasLiveTask(tasks, url) {
  return tasks.some((task) => task.url === url && !isEnded(task.status))
}

// The finished download of that archive, whose mark the server may not have taken.
export const downloadedTask = (tasks, url) => tasks.find((task) => task.url === url && task.status === 'Completed')

const isEnded = (status) => status === 'Cancelled' || (typeof status === 'object' && status !== null && 'Error' in status)
