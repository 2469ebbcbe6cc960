// Opened cards draw their line items at once, up to a budget of lines per task; cards opened
// beyond it wait for the next tasks, in the order they were opened. A page of 100 cards opened
// together was one task of drawing and laying out some 200 lines, and the picture lists that had
// come meanwhile reached the page, and their pictures started, only after it.

export const LINES_PER_TASK = 32

// `later(run)` runs `run` in a later task and answers a function that cancels it.
export function createOpeningQueue({ budget = LINES_PER_TASK, later = laterTask } = {}) {
  const waiting = []
  let used = 0
  let cancelLater = null

  function drain() {
    cancelLater = null
    used = 0
    while (waiting.length > 0 && used < budget) {
      const next = waiting.shift()
      used += next.lines
      next.draw()
    }
    // The next task starts with the whole budget again.
    if (used > 0) cancelLater = later(drain)
  }

  // Draws now when the task's budget allows and nothing waits before it, else later. Answers a
  // function that takes the card out of the queue (collapsed or gone before it was drawn).
  function open(lines, draw) {
    if (cancelLater === null) cancelLater = later(drain)
    if (waiting.length === 0 && used < budget) {
      used += lines
      draw()
      return () => {}
    }
    const entry = { lines, draw }
    waiting.push(entry)
    return () => {
      const at = waiting.indexOf(entry)
      if (at >= 0) waiting.splice(at, 1)
    }
  }

  function stop() {
    waiting.length = 0
    cancelLater?.()
    cancelLater = null
  }

  return { open, stop }
}

function laterTask(run) {
  const timer = setTimeout(run, 0)
  return () => clearTimeout(timer)
}
