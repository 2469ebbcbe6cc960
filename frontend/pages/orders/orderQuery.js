// The order list's query: filter groups and their cross-group rules, the status choices, paging,
// and the `data` of GET_TRADES_SOLD_NEW built from the page's state.

export const FILTER_OPTIONS = Object.freeze([
  { key: 'imgDownload', label: '图片下载:', options: [{ label: '已下载', value: 'downloaded' }, { label: '未下载', value: 'not_downloaded' }] },
  { key: 'remark', label: '备注:', options: [{ label: '已备注', value: 'remarked' }, { label: '未备注', value: 'not_remarked' }] },
  {
    key: 'customTool',
    label: '定制工具:',
    options: [
      { label: '非定制', value: 'no' },
      { label: 'Quillora', value: 'vyn' },
      { label: '购后定制', value: 'afterbuy' },
      { label: '其他定制工具', value: 'other' },
    ],
  },
  { key: 'customType', label: '定制类型:', options: [{ label: '文字', value: 'text' }, { label: '其他', value: 'other' }] },
  { key: 'tableDownload', label: '表格下载:', options: [{ label: '已下载', value: 'downloaded' }, { label: '未下载', value: 'not_downloaded' }] },
])

// The first three groups stand in one row, the other two in a second.
export const FILTER_ROWS = Object.freeze([FILTER_OPTIONS.slice(0, 3), FILTER_OPTIONS.slice(3)])

export const STATUS_OPTIONS = Object.freeze([
  { label: '请选择商品状态', value: '' },
  { label: '等待付款', value: 'WAIT_BUYER_PAY' },
  { label: '等待发货', value: 'WAIT_SELLER_SEND_GOODS' },
  { label: '已发货', value: 'WAIT_BUYER_CONFIRM_GOODS' },
  { label: '已关闭', value: 'TRADE_CLOSED' },
])

export const PAGE_SIZES = Object.freeze([15, 30, 50, 80, 100])

export const emptyFilters = () => ({ imgDownload: '', remark: '', customTool: '', customType: '', tableDownload: '' })

export const emptySearch = () => ({ status: '', timeRange: [], searchType: 'tid', keyword: '', startTime: '', endTime: '' })

// One filter button: a second click unsets its group. Choosing a text type needs the Quillora
// tool; a tool without our customisation has no type.
export function toggleFilter(filters, group, value) {
  const next = { ...filters, [group]: filters[group] === value ? '' : value }
  if (group === 'customType' && next.customTool !== 'vyn') next.customTool = ''
  if (group === 'customTool' && (value === 'no' || value === 'other')) next.customType = ''
  return next
}

const pad = (n) => String(n).padStart(2, '0')

// The local date of a date-time, as the server's YYYY-MM-DD.
export function standardDate(date) {
  const d = new Date(date)
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

const yesNo = (value, yes, no) => (value === yes ? true : value === no ? false : '')

// Every filter member is present: '' when its group is unset.
export function buildOrderQuery({ pageNo, pageSize, search, filters }) {
  const query = { page_no: pageNo, page_size: pageSize, status: search.status || '' }
  const ranged = Boolean(search.startTime && search.endTime)
  query.start_created = ranged ? standardDate(search.startTime) : ''
  query.end_created = ranged ? standardDate(search.endTime) : ''
  if (search.keyword !== '') {
    if (search.searchType === 'tid') {
      query.tid = search.keyword
    } else {
      const number = Number(search.keyword)
      query.num_iid = Number.isFinite(number) ? number : null
    }
  }
  query.download_img = yesNo(filters.imgDownload, 'downloaded', 'not_downloaded')
  query.seller_flag = yesNo(filters.remark, 'remarked', 'not_remarked')
  query.custom_tools = filters.customTool ? [filters.customTool] : ''
  query.vyn_text = yesNo(filters.customType, 'text', 'other')
  query.exportmemo = yesNo(filters.tableDownload, 'downloaded', 'not_downloaded')
  return query
}

// A search by order number asks for that one order alone, whatever else is chosen.
export function listRequest(query) {
  return 'tid' in query
    ? { command: 'GET_ORDER_TID', data: { tid: query.tid } }
    : { command: 'GET_TRADES_SOLD_NEW', data: query }
}

// The picker's new range: null when the start lies after the end (the range is refused).
export function acceptedRange(range) {
  if (!Array.isArray(range) || range.length !== 2 || !range[0] || !range[1]) return { startTime: '', endTime: '' }
  if (new Date(range[0]) > new Date(range[1])) return null
  return { startTime: range[0], endTime: range[1] }
}
