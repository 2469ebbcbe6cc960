// Progress events come once a second per download: with several running, redrawing a page for
// each of them keeps the webview painting all the time. A page redraws at most this often.
export const VIEW_REFRESH_MS = 1000

// `refresh` runs at once for the first request, then at most once per period for the requests
// that came meanwhile. `now()` runs it at once (after the seller's own actions); `cancel()` ends it.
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

  return {
    request() {
      if (timer === null) run()
      else waiting = true
    },
    now() {
      clearTimeout(timer)
      timer = null
      run()
    },
    cancel() {
      clearTimeout(timer)
      timer = null
      waiting = false
    },
  }
}
