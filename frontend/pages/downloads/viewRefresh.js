// Progress events come once a second per download: with several running, redrawing a page for
// each of them keeps the webview busy, as every redraw costs a paint and a copy between processes
// whatever it changes. A page redraws progress at most four times a second, and at once for a
// change the seller must see without delay (a task changing tabs or state).
export const VIEW_REFRESH_MS = 250

// `refresh` runs at once for the first request, then at most once per period for the requests
// that came meanwhile. `request(true)` and `now()` run it at once; `cancel()` ends it.
export function viewRefresh(refresh, periodMs = VIEW_REFRESH_MS) {
  let timer = null
  let waiting = false

  function run() {
    waiting = false
    refresh()
    timer = setTimeout(() => {
      timer = null
      if (waiting) run()
    }, periodMs)
  }

  function now() {
    clearTimeout(timer)
    timer = null
    run()
  }

  return {
    request(urgent = false) {
      if (urgent) now()
      else if (timer === null) run()
      else waiting = true
    },
    now,
    cancel() {
      clearTimeout(timer)
      timer = null
      waiting = false
    },
  }
}
