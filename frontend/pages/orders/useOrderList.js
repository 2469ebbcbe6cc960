// The order list: search and filter state, loading and normalising a page of orders, their
// pictures, re-reading one order, selection and paging.
import { ElMessage } from 'element-plus'
import { onScopeDispose, reactive, ref } from 'vue'
import { resultOf } from '@/services/orderProtocol.js'
import { mergeCustomImages } from './orderPictures.js'
import { acceptedRange, buildOrderQuery, emptyFilters, emptySearch, listRequest, toggleFilter } from './orderQuery.js'
import { customPictures, normalizeOrder, sameOrder } from './orderRecords.js'
import { withOverlay } from './orderPageContext.js'

const LOAD_FAILED = '加载订单列表失败'
const REFRESHED_FIELDS = ['imgdownload', 'seller_memo', 'seller_flag', 'imgzip']
// The server packs in the background: a packed order is re-read until it reads packed, a minute at most.
export const PACK_CHECK_MS = 2000
export const PACK_CHECKS = 30

// A server that ignores the page size must not make the page draw thousands of cards.
const pageOf = (list, pageSize) => list.slice(0, pageSize)

export function useOrderList(context) {
  const search = reactive(emptySearch())
  const filters = ref(emptyFilters())
  const orderList = ref([])
  const total = ref(0)
  const pageNo = ref(1)
  const pageSize = ref(15)
  const checkedOrders = ref([])
  const checkAll = ref(false)
  const indeterminate = ref(false)
  // "pending" until the first load ends, then whether the last load "loaded" or "failed": an empty
  // list after a failure is no empty shop.
  const loadState = ref('pending')
  const packChecks = new Set()
  let disposed = false

  function clearSelection() {
    checkedOrders.value = []
    checkAll.value = false
    indeterminate.value = false
  }

  // Each reply fills its own line item whenever it arrives; failures keep the placeholders.
  async function loadCustomImages(line, pictures) {
    try {
      const r = resultOf(await context.send('TRADE_IMG_LIST', { url_list: pictures.map((p) => p.url) }))
      if (r?.success === true) line.customImages = mergeCustomImages(r.data?.list, pictures)
    } catch (error) {
      console.error('加载定制图片失败:', error)
    }
  }

  function startPictureLoading() {
    for (const order of orderList.value) {
      for (const line of order.orders) {
        const pictures = customPictures(line.customizationData)
        if (pictures.length > 0) loadCustomImages(line, pictures)
      }
    }
  }

  function applyList(data) {
    if (data?.info && !data.order_list) {
      orderList.value = [normalizeOrder(data.info)]
      total.value = 1
    } else if (Array.isArray(data?.order_list)) {
      orderList.value = pageOf(data.order_list, pageSize.value).map(normalizeOrder)
      total.value = data.total_num ?? 0
    } else {
      throw new Error('reply without order_list or info')
    }
    startPictureLoading()
  }

  function loadOrders() {
    return withOverlay('加载中，请稍后', async () => {
      try {
        const { command, data } = listRequest(buildOrderQuery({ pageNo: pageNo.value, pageSize: pageSize.value, search, filters: filters.value }))
        const r = resultOf(await context.send(command, data))
        if (r?.success !== true) {
          loadState.value = 'failed'
          ElMessage.error(typeof r?.errorMessage === 'string' && r.errorMessage !== '' ? r.errorMessage : LOAD_FAILED)
          return
        }
        applyList(r.data)
        // Ticks belong to the list they were made on: only a new list clears them.
        clearSelection()
        loadState.value = 'loaded'
      } catch (error) {
        console.error('加载订单列表失败:', error)
        loadState.value = 'failed'
        ElMessage.error(LOAD_FAILED)
      }
    })
  }

  function reload() {
    pageNo.value = 1
    return loadOrders()
  }

  async function refreshOrder(tid) {
    try {
      const r = resultOf(await context.send('GET_ORDER_TID', { tid }))
      if (r?.success !== true || !r.data?.info) return
      const order = orderList.value.find((o) => sameOrder(o.tid, tid))
      if (!order) return
      const { info } = r.data
      for (const field of REFRESHED_FIELDS) order[field] = info[field]
      // A refund agreed to shows in the order's status and on its lines.
      if (info.status !== undefined) order.status = info.status
      for (const line of order.orders) {
        const read = Array.isArray(info.orders) ? info.orders.find((l) => sameOrder(l.oid, line.oid)) : undefined
        if (read) line.refund_status = read.refund_status
      }
    } catch (error) {
      console.error('刷新订单失败:', error)
    }
  }

  // After a pack request: re-read the order until it reads packed, it is no longer listed, or the
  // checks run out.
  function followPacking(tid, checksLeft = PACK_CHECKS) {
    const order = findOrder(tid)
    if (disposed || !order || order.imgzip || checksLeft === 0) return
    const timer = setTimeout(async () => {
      packChecks.delete(timer)
      await refreshOrder(tid)
      followPacking(tid, checksLeft - 1)
    }, PACK_CHECK_MS)
    packChecks.add(timer)
  }

  onScopeDispose(() => {
    disposed = true
    for (const timer of packChecks) clearTimeout(timer)
  })

  function changeRange(range) {
    const accepted = acceptedRange(range)
    if (!accepted) {
      ElMessage.error('开始时间必须小于结束时间')
      search.timeRange = []
      return
    }
    Object.assign(search, accepted)
    reload()
  }

  function chooseFilter(group, value) {
    filters.value = toggleFilter(filters.value, group, value)
    reload()
  }

  function changeChecked(ticked) {
    const count = ticked.length
    checkAll.value = count === orderList.value.length
    indeterminate.value = count > 0 && count < orderList.value.length
  }

  // A card's box, as a box of the library's group: its order joins the end of the ticks or leaves
  // them, and the count is taken again only when the ticks changed.
  function tickOrder(tid, ticked) {
    const ticks = checkedOrders.value
    const at = ticks.findIndex((t) => sameOrder(t, tid))
    if (ticked === at >= 0) return
    checkedOrders.value = ticked ? [...ticks, tid] : ticks.filter((_, i) => i !== at)
    changeChecked(checkedOrders.value)
  }

  function changeCheckAll(ticked) {
    checkedOrders.value = ticked ? orderList.value.map((o) => o.tid) : []
    indeterminate.value = false
  }

  function changePageSize(size) {
    pageSize.value = size
    reload()
  }

  function changePage(page) {
    pageNo.value = page
    loadOrders()
  }

  const findOrder = (tid) => orderList.value.find((o) => sameOrder(o.tid, tid))

  return {
    search, filters, orderList, total, pageNo, pageSize, checkedOrders, checkAll, indeterminate, loadState,
    loadOrders, reload, refreshOrder, followPacking, changeRange, chooseFilter, changeChecked, tickOrder, changeCheckAll, changePageSize, changePage, findOrder,
  }
}
