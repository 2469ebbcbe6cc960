import { mount } from '@vue/test-utils'
import { expect, test, vi } from 'vitest'
import { nextTick, reactive, ref } from 'vue'
import OrderCard from './OrderCard.vue'
import { createOpeningQueue } from './openingQueue.js'
import { normalizeOrder } from './orderRecords.js'

const HOST = 'http://127.0.0.1:7200'

function orderOf(tid) {
  const customization = JSON.stringify({ pic: [{ url: `${HOST}/pic/${tid}.png?v=1` }], text: [] })
  return reactive(normalizeOrder({ tid, status: 'TRADE_FINISHED', c2btype: 'vyn', orders: [{ oid: `${tid}1`, title: 't', pic_path: `${HOST}/item/1.png`, customization }] }))
}

// A page whose queue draws one line a task, the tasks run when the test says so.
function page() {
  const tasks = []
  const opening = createOpeningQueue({ budget: 1, later: (run) => tasks.push(run) && (() => {}) })
  const orderPage = { opening, ticks: { checked: ref([]), tick: vi.fn() }, exports: {}, actions: {}, openViewer: vi.fn() }
  const card = (order) => mount(OrderCard, { props: { order, index: 0 }, global: { provide: { orderPage } } })
  return { card, nextTask: () => tasks.shift()() }
}

test('a card opened beyond the task\'s budget draws its lines a task later, with the pictures listed meanwhile', async () => {
  const { card, nextTask } = page()
  const [first, second] = [orderOf('1'), orderOf('2')]
  const [a, b] = [card(first), card(second)]
  await a.find('.expand').trigger('click')
  await b.find('.expand').trigger('click')
  expect([a.findAll('.line-item').length, b.findAll('.line-item').length]).toEqual([1, 0])
  second.orders[0].customImages = [{ url: `${HOST}/pic/2.png?v=1&preview=true`, copy: 1 }]
  await nextTick()
  nextTask()
  await nextTick()
  expect(b.findAll('.line-item').length).toBe(1)
  expect(b.find('.tile img').attributes('src')).toBe(`${HOST}/pic/2.png?v=1&preview=true`)
})

test('a card closed before its turn is never drawn; opened again in a later task it is drawn at once, and closed it goes', async () => {
  const { card, nextTask } = page()
  const [a, b] = [card(orderOf('1')), card(orderOf('2'))]
  await a.find('.expand').trigger('click')
  await b.find('.expand').trigger('click')
  await b.find('.expand').trigger('click')
  nextTask()
  await nextTick()
  expect(b.findAll('.line-item').length).toBe(0)
  await b.find('.expand').trigger('click')
  expect(b.findAll('.line-item').length).toBe(1)
  await b.find('.expand').trigger('click')
  expect(b.findAll('.line-item').length).toBe(0)
})
