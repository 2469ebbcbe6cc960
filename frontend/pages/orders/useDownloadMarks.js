// Finished downloads marked by the completion handling reach the listed orders at once.
import { watch } from 'vue'
import { downloadStatusBus } from '@/services/windowHelpers.js'
import { sameOrder } from './orderRecords.js'

export function applyDownloadMark(orders, mark) {
  if (!mark) return
  if (mark.type === 'img') {
    for (const order of orders) if (sameOrder(order.tid, mark.orderId)) order.imgdownload = true
  } else if (mark.type === 'temp') {
    const marked = (Array.isArray(mark.orderId) ? mark.orderId : []).map(String)
    for (const order of orders) if (marked.includes(String(order.tid))) order.exportmemo = true
  }
}

// The watch ends with the page's component.
export function watchDownloadMarks(orderList) {
  return watch(() => downloadStatusBus.downloadStatusUpdated, (mark) => applyDownloadMark(orderList.value, mark))
}
