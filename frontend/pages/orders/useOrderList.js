// The order list: search and filter state, loading and normalising a page of orders, their
// pictures, re-reading one order, selection and paging.
import { ElMessage } from 'element-plus'
import { reactive, ref, watch } from 'vue'
import { resultOf } from '@/services/orderProtocol.js'
import { mergeCustomImages } from './orderPictures.js'
import { acceptedRange, buildOrderQuery, emptyFilters, emptySearch, listRequest, toggleFilter } from './orderQuery.js'
import { customPictures, normalizeOrder, sameOrder } from './orderRecords.js'
import { withOverlay } from './orderPageContext.js'

const LOAD_FAILED = '加载订单列表失败'
const REFRESHED_FIELDS = ['imgdownload', 'seller_memo', 'seller_flag', 'imgzip']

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
      orderList.value = data.order_list.map(normalizeOrder)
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
          ElMessage.error(typeof r?.errorMessage === 'string' && r.errorMessage !== '' ? r.errorMessage : LOAD_FAILED)
          return
        }
        applyList(r.data)
        clearSelection()
      } catch (error) {
        console.error('加载订单列表失败:', error)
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
      for (const field of REFRESHED_FIELDS) order[field] = r.data.info[field]
    } catch (error) {
      console.error('刷新订单失败:', error)
    }
  }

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

  // Any change of the list or of a listed order (pictures arriving, expanding, a reveal, a mark)
  // clears the selection.
  watch(orderList, clearSelection, { deep: true })

  const findOrder = (tid) => orderList.value.find((o) => sameOrder(o.tid, tid))

  return {
    search, filters, orderList, total, pageNo, pageSize, checkedOrders, checkAll, indeterminate,
    loadOrders, reload, refreshOrder, changeRange, chooseFilter, changeChecked, changeCheckAll, changePageSize, changePage, findOrder,
  }
}
