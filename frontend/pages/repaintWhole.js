// A change drawn as one rectangle. The webview paints a redraw of more than ten rectangles as their
// bounding box, and a bar with texts beside and below it is several: two of them changing together
// repainted most of a page, text and all. Bound to an element without a background of its own, each
// new value repaints the element whole, by a change of its background between two transparent
// colours, and its parts' rectangles fall within that one.
const UNSEEN = 'rgba(255, 255, 255, 0)'

export const vRepaintWhole = {
  updated(el, { value, oldValue }) {
    if (value === oldValue) return
    el.style.backgroundColor = el.style.backgroundColor ? '' : UNSEEN
  },
}
