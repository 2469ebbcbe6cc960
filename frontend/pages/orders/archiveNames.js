// Names of the exported files. The archive names follow the automatic download's naming, so a
// manual export and an automatic one land under the same name.
import { finishName, HIDDEN_TEXT_IDS, skuPart, textEntryPart } from '@/services/archiveNaming.js'
import { parseCustomization } from './orderRecords.js'

// A line's SKU text and customisation texts; an unreadable customisation, or an entry with neither
// key nor content, ends the line's texts.
function lineParts(line) {
  const parts = []
  if (line.sku_properties_name) parts.push(skuPart(line))
  if (!line.customization) return parts
  const data = parseCustomization(line.customization, line.oid)
  if (!Array.isArray(data?.text)) return parts
  for (const entry of data.text) {
    if (HIDDEN_TEXT_IDS.includes(entry?.id)) continue
    const part = textEntryPart(entry)
    if (part === null) {
      console.error('定制文字缺少内容，名称中略去其后各项:', line.oid)
      break
    }
    parts.push(part)
  }
  return parts
}

const head = (order) => [order.buyer_nick ?? '', `<${order.tid}>`]

// Without ".zip"; empty when the order is not listed.
export function orderArchiveName(order) {
  if (!order) return ''
  return finishName([...head(order), ...(order.orders ?? []).flatMap(lineParts)])
}

export function lineArchiveName(order, oid) {
  if (!order) return ''
  const line = (order.orders ?? []).find((l) => String(l.oid) === String(oid))
  return finishName([...head(order), oid, ...(line ? lineParts(line) : [])])
}

export const orderArchiveUrl = (base, tid) => `${base}/zip/${tid}.zip`
export const lineArchiveUrl = (base, tid, oid) => `${base}/ozip/${tid}-${oid}.zip`

// The memo table's object key "<folder>/<name>.xlsx": its address, file name and order id.
export function memoTableFile(base, key) {
  const fileName = String(key).split('/')[1]
  if (!fileName) throw new Error(`表格地址无效: ${key}`)
  return { url: `${base}/${key}`, fileName, orderId: fileName.split('.')[0] }
}
