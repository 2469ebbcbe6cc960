// Whole-file read-modify-write cycles on one file must not overlap, or the later write drops the
// earlier change. Operations given the same file name run one after another, in call order.
const tails = new Map()

export function serialised(file, operation) {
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
