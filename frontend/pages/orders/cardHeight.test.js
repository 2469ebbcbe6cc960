import { expect, test } from 'vitest'
import { reckonedCardHeight } from './cardHeight.js'

const plain = { oid: 'a', customization: '' }
const customised = { oid: 'b', customization: '{"pic":[],"text":[]}' }

// Against the heights the page drew such cards at, with one to eight sku lines among them.
test.each([
  ['closed', { isExpanded: false, orders: [customised] }, 57],
  ['open, lines still under review', { isExpanded: true, orders: [] }, 57],
  ['open, one plain line', { isExpanded: true, orders: [plain] }, 297],
  ['open, one customised line', { isExpanded: true, orders: [customised] }, 424],
  ['open, two lines, one customised', { isExpanded: true, orders: [plain, customised] }, 535],
  ['open, three plain lines', { isExpanded: true, orders: [plain, plain, plain] }, 519],
  ['open, three customised lines', { isExpanded: true, orders: [customised, customised, customised] }, 900],
])('%s', (_, order, drawn) => {
  expect(Math.abs(reckonedCardHeight(order) - drawn)).toBeLessThanOrEqual(15)
})
