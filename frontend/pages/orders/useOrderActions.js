// Acting on one order: revealing the address, the virtual-number tip, copying the address, the
// memo and flag dialog, and agreeing to a refund.
import { ElMessage, ElMessageBox } from 'element-plus'
import { onUnmounted, ref } from 'vue'
import { resultOf } from '@/services/orderProtocol.js'
import { addressCopyText, buildRemarkData, isVirtualNumber } from './orderActionRules.js'
import { reportOutcome, withOverlay } from './orderPageContext.js'

export const TIP_HIDE_DELAY_MS = 300
export const REFRESH_AFTER_MEMO_MS = 500
// As after a memo: the card shows the refund without a manual refresh.
export const REFRESH_AFTER_REFUND_MS = 500

async function writeClipboard(text) {
  try {
    await navigator.clipboard.writeText(text)
  } catch {
    const area = document.createElement('textarea')
    area.value = text
    area.setAttribute('readonly', '')
    area.style.position = 'fixed'
    area.style.opacity = '0'
    document.body.appendChild(area)
    area.select()
    document.execCommand('copy')
    document.body.removeChild(area)
  }
}

export function useOrderActions(context, list) {
  const remarkShown = ref(false)
  const remarkData = ref({})
  const timers = new Set()

  function later(ms, work) {
    const timer = setTimeout(() => {
      timers.delete(timer)
      work()
    }, ms)
    timers.add(timer)
  }

  async function revealAddress(index) {
    const order = list.orderList.value[index]
    if (!order) return
    if (order.isVirtualAddress) {
      order.isVirtualAddress = false
      return
    }
    await withOverlay('获取地址信息中...', async () => {
      try {
        const r = resultOf(await context.send('VYN_ORDER_OAID', { tid: order.tid }))
        const receiver = r?.success === true ? r.data?.top_oaid_decrypt_response?.receiver_list?.receiver?.[0] : undefined
        if (!receiver) throw new Error('no receiver')
        order.userInfo = receiver
        order.isVirtualAddress = true
      } catch (error) {
        console.error('获取虚拟地址失败:', error)
        ElMessage.error('获取虚拟地址失败')
      }
    })
  }

  let hideTimer = null
  function pointAtReceiver(order, line) {
    clearTimeout(hideTimer)
    if (isVirtualNumber(order)) line.showVirtualPhoneTip = true
  }

  function leaveReceiver() {
    clearTimeout(hideTimer)
    hideTimer = setTimeout(() => {
      for (const order of list.orderList.value) {
        for (const line of order.orders) if (line.showVirtualPhoneTip) line.showVirtualPhoneTip = false
      }
    }, TIP_HIDE_DELAY_MS)
  }

  async function copyAddress(order) {
    await writeClipboard(addressCopyText(order))
    ElMessage.success('地址已复制到剪贴板')
  }

  async function openRemarkDialog(tid) {
    try {
      let defaults
      try {
        const r = resultOf(await context.send('VYN_GET_SELLER_FLAG', { user_nick: context.shopNick, seller_id: context.sellerId }))
        if (r?.success === true) defaults = r.data
      } catch (error) {
        console.error('获取卖家旗帜设置失败:', error)
      }
      const order = list.findOrder(tid)
      if (!order) return
      remarkData.value = buildRemarkData(order, defaults, { token: context.token, shopNick: context.shopNick })
      remarkShown.value = true
    } catch (error) {
      console.error('打开备注模态框失败:', error)
      ElMessage.error('打开备注模态框失败')
    }
  }

  function closeRemarkDialog() {
    remarkShown.value = false
    remarkData.value = {}
  }

  function submitRemark(form) {
    return withOverlay('提交中...', async () => {
      const data = { ...form, seller_id: context.sellerId }
      let result
      try {
        result = await context.send('TRADE_MEMO_UPDATE', data)
      } catch (error) {
        console.error('备注失败:', error)
        result = null
      }
      if (!reportOutcome('TRADE_MEMO_UPDATE', result)) return
      later(REFRESH_AFTER_MEMO_MS, () => list.refreshOrder(data.tid))
      ElMessage.success(`单号：${data.tid} 备注成功`)
    })
  }

  async function agreeRefund(tid) {
    try {
      await ElMessageBox.confirm('是否确认同意买家退款?', '提示', { confirmButtonText: '确定', cancelButtonText: '取消', type: 'warning' })
    } catch {
      ElMessage.info('已取消退款')
      return
    }
    try {
      const result = await context.send('RP_REFUNDS_AGREE', { trade_id: tid })
      if (!reportOutcome('RP_REFUNDS_AGREE', result)) return
      later(REFRESH_AFTER_REFUND_MS, () => list.refreshOrder(tid))
      ElMessage.success('已允许退款')
    } catch (error) {
      console.error('退款操作失败:', error)
      ElMessage.error('退款操作失败')
    }
  }

  const changeAddress = () => ElMessage.warning('功能开发中！')

  onUnmounted(() => {
    clearTimeout(hideTimer)
    for (const timer of timers) clearTimeout(timer)
  })

  return {
    remarkShown, remarkData, revealAddress, pointAtReceiver, leaveReceiver, copyAddress,
    openRemarkDialog, closeRemarkDialog, submitRemark, agreeRefund, changeAddress,
  }
}
