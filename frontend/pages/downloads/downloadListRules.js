// What the download list shows of the store's tasks: which tab a task belongs to, its state's
// label and bar, and its completion time.
import { statusKind } from '@/services/downloadStates.js'
import { localDateTimeText } from '../timeText.js'

const RUNNING = ['Pending', 'Downloading', 'Paused']
const FINISHED = ['Completed', 'Error', 'Cancelled']

const LABELS = {
  Pending: '等待中',
  Downloading: '下载中',
  Paused: '已暂停',
  Completed: '已完成',
  Error: '下载失败',
  Cancelled: '已取消',
}
const BAR_STATES = { Completed: 'success', Error: 'exception' }

// The status word, or "Error" for the failure object {Error: message}.
export const taskState = (task) => statusKind(task?.status)

// The store's own lower-case words ("pending" before the first event) belong to neither tab.
export const runningTasks = (tasks) => tasks.filter((task) => RUNNING.includes(taskState(task)))
export const finishedTasks = (tasks) => tasks.filter((task) => FINISHED.includes(taskState(task)))

// Whether the tables must be drawn anew for the next list rather than only the running tasks'
// progress cells: a task came, went, moved or changed state, or a task outside the running tab
// changed (its row shows more than progress). The store replaces a task's record on every change.
export function listChanged(shown, next) {
  if (shown.length !== next.length) return true
  return next.some((task, at) => {
    const was = shown[at]
    if (was.id !== task.id || taskState(was) !== taskState(task)) return true
    return was !== task && !RUNNING.includes(taskState(task))
  })
}

export const stateLabel = (state) => LABELS[state] ?? state

// The widget's bar state: "success", "exception", or none for the normal bar.
export const barState = (state) => BAR_STATES[state]

export const barPercentage = (progress) => Math.trunc(Number(progress) || 0)

// The badge colours follow the state; lower-case store words take those of their native word.
export const badgeClass = (state) => `state-${String(state ?? '').toLowerCase()}`

// The moment the download finished, kept with its history entry; "-" for an entry from before
// that was kept.
export function completionTime(task) {
  return (task?.finishedAt && localDateTimeText(task.finishedAt)) || '-'
}
