// The main window's download tasks, keyed by the native task id. Callers add them; every
// "download-progress" event is merged over its task. Loaded on first use, as a chunk of its own.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { withoutTokens } from '@/services/downloadRecords.js'
import { isFinished } from '@/services/downloadStates.js'

const randomPart = () => Array.from({ length: 9 }, () => Math.floor(Math.random() * 36).toString(36)).join('')
const generatedId = () => `task_${Date.now()}_${randomPart()}`

const clampProgress = (progress) => Math.min(100, Math.max(0, Number(progress) || 0))

// Members a new task gets when the caller leaves them absent, null, 0, false or empty.
const defaults = () => ({
  serverInfo: null,
  status: 'pending',
  progress: 0,
  downloadedBytes: 0,
  total_bytes: 0,
  speed: 0,
  startTime: Date.now(),
  supportsResume: false,
  error: null,
  retryCount: 0,
})

const isUnset = (value) => value === undefined || value === null || value === 0 || value === false || value === ''

export const useDownloadStore = defineStore('download', () => {
  const tasks = ref({})

  const downloadList = computed(() => Object.values(tasks.value).sort((a, b) => b.startTime - a.startTime))

  function updateTask(id, changes) {
    const task = tasks.value[id]
    if (!task) {
      console.warn('⚠️ Store: 找不到任务', id)
      return false
    }
    const next = { ...changes }
    if (Object.hasOwn(next, 'progress')) {
      next.progress = clampProgress(next.progress)
      if (next.progress === 100 && !Object.hasOwn(next, 'status')) {
        next.status = 'completed'
        next.endTime = Date.now()
      }
    }
    // The moment an event first told of the end, kept with the history entry and shown as the
    // completion time.
    if (isFinished(next.status) && !task.finishedAt) next.finishedAt = Date.now()
    tasks.value[id] = withoutTokens({ ...task, ...next, lastUpdate: Date.now() })
    console.log('✅ Store: 任务更新完成', id)
    return true
  }

  function addTask(record) {
    const id = record.id || generatedId()
    if (tasks.value[id]) {
      console.log('🔄 Store: 任务已存在，更新', id)
      updateTask(id, record)
      return id
    }
    const task = { ...record, id }
    for (const [member, value] of Object.entries(defaults())) {
      if (isUnset(task[member])) task[member] = value
    }
    task.progress = clampProgress(task.progress)
    task.lastUpdate = Date.now()
    tasks.value[id] = withoutTokens(task)
    console.log('🟢 Store: 任务添加', id)
    return id
  }

  const getTask = (id) => tasks.value[id]

  function removeTask(id) {
    if (!tasks.value[id]) {
      console.warn('⚠️ Store: 任务不存在 ' + id)
      return false
    }
    delete tasks.value[id]
    console.log('🗑️ Store: 任务移除 ' + id)
    return true
  }

  // Every task of the finished list: completed, failed and cancelled ones. The store's own word
  // "completed" belongs to no list and stays.
  function removeTaskAll() {
    const done = Object.values(tasks.value).filter((task) => isFinished(task.status))
    for (const task of done) delete tasks.value[task.id]
    console.log('🗑️ Store: 已移除 ' + done.length + ' 个已完成的任务')
    return done.length
  }

  return { tasks, downloadList, addTask, updateTask, updateProgress: updateTask, getTask, removeTask, removeTaskAll }
})
