// The height an order's card is reckoned at until it is first drawn: the page draws only the cards
// in view, and the list's scroll bar stands on these figures for the rest. Read off the drawn cards;
// a card tells its true height once drawn.

const HEADER = 57
// The receiver, the memo, the buyer's message and the buttons of an open card.
const OPEN_EXTRAS = 129
const LINE = 111
const CUSTOMISATION = 123

export function reckonedCardHeight(order) {
  const lines = order.orders ?? []
  if (!order.isExpanded || lines.length === 0) return HEADER
  const customised = lines.filter((line) => line.customization).length
  return HEADER + OPEN_EXTRAS + LINE * lines.length + CUSTOMISATION * customised
}
