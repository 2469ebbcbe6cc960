// Names of the exported files. The archive names follow the automatic download's naming, so a
// manual export and an automatic one land under the same name.
import { parseCustomization } from './orderRecords.js'

const MAX_NAME = 255
const FORBIDDEN = /[<>/\\|:*?"]/g
const HIDDEN_TEXT_IDS = ['design', 'template']

// A line's SKU text and customisation texts; an unreadable customisation, or an entry with neither
// key nor content, ends the line's texts.
function lineParts(line) {
  const parts = []
  if (line.sku_properties_name) parts.push(String(line.sku_properties_name).replace(':', '_'))
  if (!line.customization) return parts
  const data = parseCustomization(line.customization, line.oid)
  if (!Array.isArray(data?.text)) return parts
  for (const entry of data.text) {
    if (HIDDEN_TEXT_IDS.includes(entry?.id)) continue
    if (entry?.key) {
      parts.push(`${entry.key}_${entry.content ?? ''}`)
    } else if (entry?.content) {
      parts.push(String(entry.content).replace('：', '_'))
    } else {
      console.error('定制文字缺少内容，名称中略去其后各项:', line.oid)
      break
    }
  }
  return parts
}

// Cut to the limit in UTF-16 units, never through a character, as the automatic download cuts.
function finish(parts) {
  const kept = parts.join('_').replace(FORBIDDEN, '').slice(0, MAX_NAME)
  return /[\uD800-\uDBFF]$/.test(kept) ? kept.slice(0, -1) : kept
}

const head = (order) => [order.buyer_nick ?? '', `<${order.tid}>`]

// Without ".zip"; empty when the order is not listed.
export function orderArchiveName(order) {
  if (!order) return ''
  return finish([...head(order), ...(order.orders ?? []).flatMap(lineParts)])
}

export function lineArchiveName(order, oid) {
  if (!order) return ''
  const line = (order.orders ?? []).find((l) => String(l.oid) === String(oid))
  return finish([...head(order), oid, ...(line ? lineParts(line) : [])])
}

export const orderArchiveUrl = (base, tid) => `${base}/zip/${tid}.zip`
export const lineArchiveUrl = (base, tid, oid) => `${base}/ozip/${tid}-${oid}.zip`

// The memo table's object key "<folder>/<name>.xlsx": its address, file name and order id.
export function memoTableFile(base, key) {
  const fileName = String(key).split('/')[1]
  if (!fileName) throw new Error(`表格地址无效: ${key}`)
  return { url: `${base}/${key}`, fileName, orderId: fileName.split('.')[0] }
}
