// The state of a download record as the store, the download list and the float ball read it.
const FINISHED = ['Completed', 'Error', 'Cancelled']

// The status word ("Pending", "Downloading", "Paused", "Completed", "Cancelled", or a store word),
// or "Error" for the failure object {Error: message}.
export function statusKind(status) {
  if (status !== null && typeof status === 'object' && Object.keys(status).length === 1 && 'Error' in status) return 'Error'
  return status
}

export const isFinished = (status) => FINISHED.includes(statusKind(status))

// A history entry written at 100 % while the native side still said "Downloading" (its Completed
// status came just after) is a finished download like any other.
export function readBackEntry(entry) {
  if (Number(entry?.progress) >= 100 && !isFinished(entry.status)) return { ...entry, status: 'Completed' }
  return entry
}
