import { mount } from '@vue/test-utils'
import { ElButton, ElCheckbox, ElCheckboxGroup } from 'element-plus'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { h, nextTick, reactive, ref } from 'vue'
import OrderCardHeader from './OrderCardHeader.vue'
import OrderLineItem from './OrderLineItem.vue'
import { withOverlay } from './orderPageContext.js'
import ReceiverBlock from './ReceiverBlock.vue'
import { SmallButton } from '../SmallButton.js'

// Pictures in this test never load by themselves: each one loads or fails when the test says so.
beforeEach(() => {
  vi.spyOn(HTMLImageElement.prototype, 'complete', 'get').mockReturnValue(false)
})

afterEach(() => {
  vi.restoreAllMocks()
  vi.useRealTimers()
  document.body.innerHTML = ''
})

const pageStub = () => ({
  exports: { packOrder: vi.fn(), exportOrderArchive: vi.fn() },
  actions: { pointAtReceiver: vi.fn(), leaveReceiver: vi.fn(), revealAddress: vi.fn(), copyAddress: vi.fn(), changeAddress: vi.fn(), agreeRefund: vi.fn(), openRemarkDialog: vi.fn() },
  openViewer: vi.fn(),
})

test.each([
  [{ type: 'primary' }, ' 订单确认并备注 '],
  [{ plain: true }, ' 图片打包 '],
  [{ type: 'primary', class: 'line-export' }, ' 导出图片 '],
])('the small button %o draws as the library\'s small button', (props, text) => {
  const drawn = (wrapper) => {
    const button = wrapper.find('button').element
    return { classes: button.className, type: button.type, content: button.querySelector('span').outerHTML }
  }
  expect(drawn(mount(() => h(SmallButton, props, () => text)))).toEqual(drawn(mount(() => h(ElButton, { size: 'small', ...props }, () => text))))
})

test('a card\'s tick box draws as the library\'s box in a group, and a click ticks or unticks its order', async () => {
  const ticks = ref(['1'])
  const tick = vi.fn((tid, on) => (ticks.value = on ? [...ticks.value, tid] : ticks.value.filter((t) => t !== tid)))
  const header = (tid) => mount(OrderCardHeader, { props: { order: { tid, orders: [] } }, global: { provide: { orderPage: { ...pageStub(), ticks: { checked: ticks, tick } } } } })
  const library = (tid) => mount(() => h(ElCheckboxGroup, { modelValue: ticks.value }, () => h(ElCheckbox, { value: tid, class: 'order-check' })))
  // Tags, classes in any order, attributes but the ids and the scope's mark, and the box's state.
  const tree = (el) => ({
    tag: el.tagName,
    classes: [...el.classList].sort(),
    attributes: [...el.attributes].filter((a) => !/^(id|for|class|checked|data-v-.*)$/.test(a.name)).map((a) => `${a.name}=${a.value}`),
    ...(el.tagName === 'INPUT' ? { checked: el.checked } : {}),
    children: [...el.children].map(tree),
  })
  const drawn = (wrapper) => tree(wrapper.find('.order-check').element)
  for (const tid of ['1', 2]) expect(drawn(header(tid))).toEqual(drawn(library(tid)))
  const unticked = header(2)
  await unticked.find('input').setValue(true)
  expect(tick).toHaveBeenLastCalledWith(2, true)
  expect(unticked.find('.order-check').classes()).toContain('is-checked')
  await unticked.find('input').setValue(false)
  expect(tick).toHaveBeenLastCalledWith(2, false)
  expect(unticked.find('.el-checkbox__input').classes()).not.toContain('is-checked')
})

test('a small button passes its click on', async () => {
  const clicked = vi.fn()
  const wrapper = mount(() => h(SmallButton, { type: 'primary', onClick: clicked }, () => '打包'))
  await wrapper.find('button').trigger('click')
  expect(clicked).toHaveBeenCalledOnce()
})

test('the overlay locks the page while the work runs and is gone the moment it ends, failed or not', async () => {
  const mask = () => document.querySelector('.el-loading-mask')
  const locked = () => document.body.classList.contains('el-loading-parent--hidden')
  const seen = []
  const answer = await withOverlay('加载中，请稍后', async () => {
    await nextTick()
    seen.push([mask()?.textContent.trim(), locked()])
    return 'answer'
  })
  expect(answer).toBe('answer')
  expect(seen).toEqual([['加载中，请稍后', true]])
  expect([mask(), locked()]).toEqual([null, false])

  await expect(withOverlay('提交中...', async () => {
    throw new Error('断开')
  })).rejects.toThrow('断开')
  expect([mask(), locked()]).toEqual([null, false])
})

function lineItem(line, page = pageStub()) {
  const order = reactive({ tid: '7', status: 'TRADE_FINISHED', c2btype: '', imgzip: false, seller_flag: 0, orders: [line] })
  const wrapper = mount(OrderLineItem, {
    props: { order, line: order.orders[0], orderIndex: 0, first: false, last: false },
    global: { provide: { orderPage: page } },
  })
  return { wrapper, page }
}

test('the item picture shows the placeholder until it loads, and opens in the page\'s viewer', async () => {
  const { wrapper, page } = lineItem({ oid: 1, title: 't', pic_path: 'http://127.0.0.1:7200/item/1.png', customizationData: null, customImages: [] })
  const img = wrapper.find('.item-picture img')
  expect(img.classes()).toContain('is-loading')
  expect(wrapper.find('.el-image__placeholder').exists()).toBe(true)
  await img.trigger('load')
  expect(img.classes()).not.toContain('is-loading')
  expect(wrapper.find('.el-image__placeholder').exists()).toBe(false)
  await img.trigger('click')
  expect(page.openViewer).toHaveBeenCalledWith(['http://127.0.0.1:7200/item/1.png'], 0)
})

test('an item picture that fails shows the library\'s text; a picture tile loses its spinner either way', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
  const pictures = ['http://127.0.0.1:7200/pic/a.png?v=1', 'http://127.0.0.1:7200/pic/b.png?v=1']
  const line = {
    oid: 1, title: 't', pic_path: 'http://127.0.0.1:7200/item/1.png', customization: '{}',
    customizationData: { pic: pictures.map((url) => ({ url })), text: [] }, customImages: pictures.map((url) => ({ url, copy: 1 })),
  }
  const { wrapper } = lineItem(line)
  await wrapper.find('.item-picture img').trigger('error')
  expect(wrapper.find('.item-picture').text()).toBe('加载失败')
  expect(wrapper.findAll('.tile .spinner')).toHaveLength(2)
  const [first, second] = wrapper.findAll('.tile img')
  await first.trigger('load')
  await second.trigger('error')
  expect(wrapper.findAll('.tile .spinner')).toHaveLength(0)
  expect(console.error).toHaveBeenCalledWith('定制图片加载失败:', pictures[1])
  // The line read again with another address tries that one.
  await wrapper.setProps({ line: { ...line, pic_path: 'http://127.0.0.1:7200/item/2.png' } })
  expect(wrapper.find('.item-picture img').attributes('src')).toBe('http://127.0.0.1:7200/item/2.png')
})

test('a line shows its shown texts and warns of an empty customisation, and follows a re-read line', async () => {
  const text = [{ key: '名字', content: '小明' }, { content: '无名' }]
  const { wrapper } = lineItem({ oid: 1, title: 't', customization: '{}', customizationData: { pic: [], text }, customImages: [] })
  expect(wrapper.findAll('.text-entry').map((entry) => entry.text())).toEqual(['名字: 小明', '无名'])
  expect(wrapper.find('.empty-warning').exists()).toBe(false)
  await wrapper.setProps({ line: { oid: 1, title: 't', customization: '{}', customizationData: { pic: [], text: [] }, customImages: [] } })
  expect(wrapper.findAll('.text-entry')).toHaveLength(0)
  expect(wrapper.find('.empty-warning').exists()).toBe(true)
})

test.each([
  ['WAIT_SELLER_SEND_GOODS', 'vyn', true],
  ['PAID_FORBID_CONSIGN', 'vyn', true],
  ['WAIT_SELLER_SEND_GOODS', 'afterbuy', false],
  ['TRADE_FINISHED', 'vyn', false],
])('an order %s of kind %s offers a refund: %s', async (status, c2btype, offered) => {
  const page = pageStub()
  const order = reactive({ tid: '7', status, c2btype, imgzip: false, seller_flag: 0, orders: [{ oid: 1, title: 't', customizationData: null, customImages: [] }] })
  const wrapper = mount(OrderLineItem, { props: { order, line: order.orders[0], orderIndex: 0, last: true }, global: { provide: { orderPage: page } } })
  const refund = wrapper.findAll('button').find((button) => button.text() === '问题订单，允许退款')
  expect(Boolean(refund)).toBe(offered)
  await refund?.trigger('click')
  if (offered) expect(page.actions.agreeRefund).toHaveBeenCalledWith('7')
})

test('a receiver\'s tip box is made only once its tip opens, and then follows it', async () => {
  const line = reactive({ oid: 1, showVirtualPhoneTip: false })
  const order = reactive({ tid: '7', receiver_name: '王', isVirtualAddress: false })
  const wrapper = mount(ReceiverBlock, { props: { order, line, index: 0 }, global: { provide: { orderPage: pageStub() } }, attachTo: document.body })
  expect(document.querySelector('.virtual-number-tip')).toBeNull()
  line.showVirtualPhoneTip = true
  for (let i = 0; i < 5; i++) await nextTick()
  const tip = document.querySelector('.virtual-number-tip')
  expect(tip.textContent).toContain('买家使用了虚拟号，该号码在消费者签收后若干天失效')
  expect(tip.style.display).not.toBe('none')
  line.showVirtualPhoneTip = false
  await new Promise((resolve) => setTimeout(resolve, 400))
  expect(document.querySelector('.virtual-number-tip').style.display).toBe('none')
  wrapper.unmount()
})
