// The group bar's fill changes width and colour over 0.3 s, in three steps a tenth of a second apart.
// A CSS transition kept the webview drawing every frame: with progress redrawn four times a second
// each change started before the last had ended, and the frames never stopped. The fill is set
// straight on the element, so a step redraws the bar alone. The first step is drawn with the change
// itself, in the redraw that shows the page's new progress, and the last a fifth of a second later:
// progress four times a second then still reaches the bar before the next change.
// A move of less than FILL_STEADY_PERCENT in the same colour is drawn at once: the ticks of running
// downloads are such moves, four times a second they already read as a steady motion, and steps
// between them would double the page's redraws.
export const FILL_STEPS = 3
export const FILL_STEP_MS = 100
export const FILL_STEADY_PERCENT = 5

const channels = (hex) => [1, 3, 5].map((at) => Number.parseInt(hex.slice(at, at + 2), 16))
const hexOf = (rgb) => `#${rgb.map((c) => Math.round(c).toString(16).padStart(2, '0')).join('')}`
const between = (from, to, share) => from + (to - from) * share

function paint(el, width, rgb) {
  el.style.width = `${width}%`
  el.style.background = hexOf(rgb)
}

function stop(state) {
  clearInterval(state.timer)
  state.timer = null
}

// The binding's value: { width } in percent and { colour } as "#rrggbb".
export const vSteppedFill = {
  mounted(el, { value }) {
    el._fill = { width: value.width, rgb: channels(value.colour), timer: null, target: value }
    paint(el, value.width, el._fill.rgb)
  },
  updated(el, { value }) {
    const state = el._fill
    if (value.width === state.target.width && value.colour === state.target.colour) return
    stop(state)
    state.target = value
    const from = { width: state.width, rgb: state.rgb }
    const to = { width: value.width, rgb: channels(value.colour) }
    if (value.colour === hexOf(state.rgb) && Math.abs(to.width - from.width) < FILL_STEADY_PERCENT) {
      state.width = to.width
      state.rgb = to.rgb
      paint(el, to.width, to.rgb)
      return
    }
    let step = 0
    const next = () => {
      step += 1
      const share = step / FILL_STEPS
      state.width = between(from.width, to.width, share)
      state.rgb = from.rgb.map((c, i) => between(c, to.rgb[i], share))
      paint(el, state.width, state.rgb)
      if (step === FILL_STEPS) stop(state)
    }
    state.timer = setInterval(next, FILL_STEP_MS)
    next()
  },
  unmounted(el) {
    stop(el._fill)
  },
}
