// Whole-file read-modify-write cycles on one file must not overlap, or the later write drops the
// earlier change. Operations given the same file name run one after another, in call order.
const tails = new Map()
// Per file, the items of the batch that is last in line and has not begun.
const openBatches = new Map()

function enqueue(file, operation) {
  const previous = tails.get(file) ?? Promise.resolve()
  const run = previous.then(() => operation())
  const settled = run.then(
    () => {},
    () => {},
  )
  tails.set(file, settled)
  settled.then(() => {
    if (tails.get(file) === settled) tails.delete(file)
  })
  return run
}

export function serialised(file, operation) {
  openBatches.delete(file)
  return enqueue(file, operation)
}

// Items queued one after another, with nothing else queued between them, take one turn together:
// `runBatch(items)` gets every item given before that turn began, in call order. What an item
// answers is settled by `runBatch`.
export function batched(file, item, runBatch) {
  let items = openBatches.get(file)
  if (!items) {
    items = []
    openBatches.set(file, items)
    enqueue(file, () => {
      if (openBatches.get(file) === items) openBatches.delete(file)
      return runBatch(items)
    })
  }
  items.push(item)
}
