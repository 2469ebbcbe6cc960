// The float window's own task list: native tasks and history entries grouped by shop account,
// ordered by status, and the counts, texts and colours drawn from them.
import { accountKey } from '@/services/accountKey.js'
import { readBackEntry } from '@/services/downloadStates.js'

export const UNKNOWN_ACCOUNT = '未知账号'

const RANKS = { Downloading: 1, Pending: 2, Paused: 3, Error: 4, Completed: 5 }
const STATUS_TEXTS = { Downloading: '下载中', Pending: '等待中', Completed: '已完成', Paused: '已暂停', Error: '错误' }

const isErrorObject = (status) =>
  status !== null && typeof status === 'object' && Object.keys(status).length === 1 && 'Error' in status

// "Downloading", "Pending", "Paused", "Completed", "Cancelled", "Error" (the object or the text),
// or whatever else the status is.
export function statusKind(status) {
  return isErrorObject(status) ? 'Error' : status
}

export const statusRank = (status) => RANKS[statusKind(status)] ?? 999

// The task's account key, or null when its userinfo names no account.
export function taskKey(task) {
  return task?.userinfo?.nick ? accountKey(task.userinfo) : null
}

// A task's percent within 0 to 100: the native side does not clamp it, and passes 100 when more
// bytes arrive than the server announced.
const percentOf = (task) => Math.min(100, Math.max(0, Number(task.progress) || 0))

const meanProgress = (tasks) => tasks.reduce((sum, task) => sum + percentOf(task), 0) / tasks.length

// Replaces all groups: a task without an account joins the group of the task before it.
export function groupTasks(tasks) {
  const groups = new Map()
  let key = ''
  for (const task of tasks) {
    key = taskKey(task) ?? key
    if (!groups.has(key)) groups.set(key, { name: key, tasks: [], progress: 0, userinfo: task.userinfo })
    groups.get(key).tasks.push(task)
  }
  for (const group of groups.values()) {
    // Array sort is stable: equal ranks keep their order in the list.
    group.tasks.sort((a, b) => statusRank(a.status) - statusRank(b.status))
    group.progress = meanProgress(group.tasks)
  }
  return groups
}

export const allTasks = (groups) => [...groups.values()].flatMap((group) => group.tasks)

// "download-progress" events: each task replaced (or appended) and everything grouped anew.
export function withProgressEvents(groups, events) {
  const tasks = allTasks(groups)
  for (const task of events) {
    const at = tasks.findIndex((known) => known.id === task.id)
    if (at === -1) tasks.push(task)
    else tasks[at] = task
  }
  return groupTasks(tasks)
}

// Whether an event's task is new to the groups or changes its status there.
export function changesStatus(groups, task) {
  const known = allTasks(groups).find((shown) => shown.id === task.id)
  return !known || statusKind(known.status) !== statusKind(task.status)
}

function historyProgress(entry) {
  if (Number(entry.progress) > 0) return entry.progress
  return entry.status === 'Completed' ? 100 : 0
}

// One account's history merged into the groups (changed in place); entries already shown stay out.
export function mergeHistory(groups, stored) {
  for (const entry of stored.map(readBackEntry)) {
    if (!entry?.id) continue
    const key = taskKey(entry) ?? UNKNOWN_ACCOUNT
    const shown = { ...entry, progress: historyProgress(entry) }
    const group = groups.get(key)
    if (!group) {
      groups.set(key, { name: key, tasks: [shown], progress: shown.progress, userinfo: entry.userinfo })
    } else if (!group.tasks.some((task) => task.id === entry.id)) {
      group.tasks.push(shown)
    }
  }
  return groups
}

// "deleteTask-float" from the download list: one task or all tasks of an account's group.
export function applyDeletion(groups, { type, data } = {}) {
  const group = groups.get(data?.nick)
  if (!group) return groups
  if (type === 'one') {
    const at = group.tasks.findIndex((task) => task.id === data.taskId)
    if (at !== -1) group.tasks.splice(at, 1)
  } else {
    group.tasks = []
  }
  return groups
}

export function taskCounts(groups) {
  const tasks = allTasks(groups)
  const count = (...kinds) => tasks.filter((task) => kinds.includes(statusKind(task.status))).length
  return { active: count('Downloading', 'Pending'), completed: count('Completed'), total: tasks.length }
}

export function overallProgress(groups) {
  if (groups.size === 0) return 0
  return Math.round([...groups.values()].reduce((sum, group) => sum + group.progress, 0) / groups.size)
}

const downloadingIn = (group) => group.tasks.filter((task) => task.status === 'Downloading').length
const allCompleted = (group) => group.tasks.every((task) => task.status === 'Completed')

export function groupStatusClass(group) {
  if (downloadingIn(group) > 0) return 'status-downloading'
  return allCompleted(group) ? 'status-completed' : 'status-pending'
}

export function groupStatusText(group) {
  const downloading = downloadingIn(group)
  if (downloading > 0) return `${downloading}个下载中`
  return allCompleted(group) ? '已完成' : '等待中'
}

export function taskStatusText(status) {
  if (isErrorObject(status)) return String(status.Error)
  return STATUS_TEXTS[status] ?? ''
}

export const barColour = (progress) => (progress < 30 ? '#ff6b6b' : '#6bcf7f')

export const progressText = (progress) => `${Number(progress).toFixed(1)}%`
