// "download_config.json": per account key (or "default") the download folders, the automatic
// download settings and the newest 50 finished downloads.
import { open } from '../shell/dialog.js'
import { exists, readTextFile } from '../shell/fs.js'
import { downloadDir } from '../shell/path.js'
import { DOWNLOAD_CONFIG_FILE, IN_APP_DATA, isMissingFile, makeDataDir, parseJson, reasonOf, writeJsonFile } from './dataFiles.js'
import { setAsideDamagedFile } from './damagedFiles.js'
import { batched, serialised } from './fileQueue.js'

const DEFAULT_KEY = 'default'
const HISTORY_LIMIT = 50
const TOKEN_MEMBERS = ['access_token', 'refresh_token', 'token']

const nameOf = (key) => key || DEFAULT_KEY

// The "default" record of a new file, and the start of a record that a change adds.
const baseRecord = () => ({ defaultDownloadPath: '', lastDownloadPath: '', maxConcurrentDownloads: 3, history: [] })

// A record added for an account by a read or a folder change.
export const accountSettingsRecord = () => ({
  autoDownloadEnabled: false,
  refreshInterval: 30,
  defaultDownloadPath: '',
  lastDownloadPath: '',
  maxConcurrentDownloads: 3,
  history: [],
})

const fallbackConfig = () => ({ [DEFAULT_KEY]: baseRecord() })

const isBlank = (text) => typeof text !== 'string' || text.trim() === ''

function recordFor(config, key) {
  const record = config[nameOf(key)] ?? config[DEFAULT_KEY]
  if (!record) throw new Error(`no download settings for ${nameOf(key)}`)
  return record
}

function withoutTokens(entry) {
  if (!entry?.userinfo || typeof entry.userinfo !== 'object') return entry
  const userinfo = { ...entry.userinfo }
  for (const member of TOKEN_MEMBERS) delete userinfo[member]
  return { ...entry, userinfo }
}

// Every write leaves the history free of tokens, also for entries that an older file still carries.
function withoutHistoryTokens(config) {
  const clean = {}
  for (const [name, record] of Object.entries(config)) {
    clean[name] = Array.isArray(record?.history) ? { ...record, history: record.history.map(withoutTokens) } : record
  }
  return clean
}

async function makeFolder() {
  try {
    await makeDataDir()
  } catch (error) {
    console.error('初始化配置目录失败:', error)
  }
}

function writeConfig(config) {
  return writeJsonFile(DOWNLOAD_CONFIG_FILE, withoutHistoryTokens(config))
}

async function saveUnqueued(config) {
  await makeFolder()
  try {
    await writeConfig(config)
    return true
  } catch (error) {
    console.error('保存配置失败:', error)
    throw error
  }
}

function parseConfig(text) {
  const config = parseJson(text)
  if (!config || typeof config !== 'object' || Array.isArray(config)) throw new TypeError('not a settings object')
  return config
}

// The file's object, and whether a change may be written back over the file: not when its record
// could not be added, nor when the file is there but could not be read or used (`damage`), since
// it may still be intact.
async function loadConfig(key) {
  await makeFolder()
  const failed = (error, writable) => {
    console.error('读取配置失败:', error)
    return { config: fallbackConfig(), writable, error }
  }
  const damaged = (error) => ({ ...failed(error, false), damage: error })
  let present
  try {
    present = await exists(DOWNLOAD_CONFIG_FILE, IN_APP_DATA)
  } catch (error) {
    return damaged(error)
  }
  if (!present) {
    const created = fallbackConfig()
    try {
      await writeConfig(created)
    } catch (error) {
      return failed(error, true)
    }
    return { config: created, writable: true }
  }
  let text
  try {
    text = await readTextFile(DOWNLOAD_CONFIG_FILE, IN_APP_DATA)
  } catch (error) {
    if (!isMissingFile(error)) return damaged(error)
    text = ''
  }
  if (text.trim() === '') return { config: fallbackConfig(), writable: true }
  let config
  try {
    config = parseConfig(text)
  } catch (error) {
    return damaged(error)
  }
  if (!Object.hasOwn(config, nameOf(key))) {
    config[nameOf(key)] = accountSettingsRecord()
    try {
      await writeConfig(config)
    } catch (error) {
      return failed(error, false)
    }
  }
  return { config, writable: true }
}

// The file to change: a damaged one is set aside first and a new one begun.
async function loadForChange(key) {
  const loaded = await loadConfig(key)
  if (!loaded.damage) return loaded
  await setAsideDamagedFile(DOWNLOAD_CONFIG_FILE, loaded.damage)
  return loadConfig(key)
}

// One read-modify-write cycle for the changes queued together; a fallback never replaces a file
// that may be intact. A change that answers false, to a record that was there, writes nothing.
async function applyChanges(changes) {
  let config
  try {
    const loaded = await loadForChange(changes[0].key)
    if (!loaded.writable) throw loaded.error
    config = loaded.config
  } catch (error) {
    for (const { reject } of changes) reject(error)
    return
  }
  const waiting = []
  for (const [index, item] of changes.entries()) {
    const name = nameOf(item.key)
    try {
      // As a read of the file would, for each change after the first (the load saw to that one).
      const added = index > 0 && !Object.hasOwn(config, name)
      if (added) config[name] = accountSettingsRecord()
      if (item.change(config, name) === false && !added) item.resolve(true)
      else waiting.push(item)
    } catch (error) {
      item.reject(error)
    }
  }
  if (waiting.length === 0) return
  try {
    await saveUnqueued(config)
    for (const { resolve } of waiting) resolve(true)
  } catch (error) {
    for (const { reject } of waiting) reject(error)
  }
}

// Changes queued behind one another share one read and one synced write: a sweep's completions
// then do not each wait for a write of their own.
function changeConfig(key, change) {
  return new Promise((resolve, reject) => batched(DOWNLOAD_CONFIG_FILE, { key, change, resolve, reject }, applyChanges))
}

// For the account page: a damaged file is set aside at once, so that the seller learns where it is.
function setAsideIfDamaged() {
  return serialised(DOWNLOAD_CONFIG_FILE, () => loadForChange().then(() => {}, () => {}))
}

function readDownloadConfig(key) {
  return serialised(DOWNLOAD_CONFIG_FILE, async () => (await loadConfig(key)).config)
}

function saveDownloadConfig(config) {
  return serialised(DOWNLOAD_CONFIG_FILE, () => saveUnqueued(config))
}

async function getDefaultDownloadPath(key) {
  try {
    const folder = recordFor(await readDownloadConfig(key), key).defaultDownloadPath
    return isBlank(folder) ? '' : folder
  } catch (error) {
    console.error('获取默认下载路径失败:', error)
    return downloadDir()
  }
}

async function getLastDownloadPath(key) {
  try {
    const folder = recordFor(await readDownloadConfig(key), key).lastDownloadPath
    return isBlank(folder) ? await downloadDir() : folder
  } catch (error) {
    console.error('获取上一次下载路径失败:', error)
    return downloadDir()
  }
}

async function getDownloadPathOrFallback(key) {
  try {
    return (await getLastDownloadPath(key)) || (await downloadDir())
  } catch (error) {
    console.error('获取默认路径失败:', error)
    return downloadDir()
  }
}

function setFolder(field, failureText) {
  return async (folder, key) => {
    try {
      return await changeConfig(key, (config, name) => {
        config[name] ??= accountSettingsRecord()
        config[name][field] = folder
      })
    } catch (error) {
      console.error(failureText, error)
      throw error
    }
  }
}

const saveLastDownloadPath = setFolder('lastDownloadPath', '保存上一次下载路径失败:')
const setDefaultDownloadPath = setFolder('defaultDownloadPath', '设置默认下载路径失败:')

async function getAutoDownloadConfig(key) {
  try {
    const record = recordFor(await readDownloadConfig(key), key)
    return {
      autoDownloadEnabled: record.autoDownloadEnabled ?? false,
      refreshInterval: record.refreshInterval || 10,
      defaultDownloadPath: record.defaultDownloadPath ?? '',
    }
  } catch (error) {
    console.error('获取自动下载配置失败:', error)
    return { autoDownloadEnabled: false, refreshInterval: 30, defaultDownloadPath: '' }
  }
}

async function updateAutoDownloadConfig(partial, key) {
  try {
    await changeConfig(key, (config, name) => {
      config[name] = { ...(config[name] ?? baseRecord()), ...partial }
    })
    return { success: true, message: '自动下载配置已更新' }
  } catch (error) {
    console.error('更新自动下载配置失败:', error)
    return { success: false, message: `更新配置失败: ${reasonOf(error)}` }
  }
}

async function chooseDownloadDirectory(key) {
  const startFolder = await getDownloadPathOrFallback(key)
  try {
    const chosen = await open({ multiple: false, directory: true, title: '请选择文件下载目录', defaultPath: startFolder })
    return chosen ?? null
  } catch (error) {
    console.error('打开目录对话框失败:', error)
    return startFolder
  }
}

async function getDownloadHistory(key) {
  try {
    const history = recordFor(await readDownloadConfig(key), key).history
    return { success: true, data: history || [], message: '获取历史记录成功' }
  } catch (error) {
    console.error('获取下载历史失败:', error)
    return { success: false, data: [], message: `获取历史记录失败: ${reasonOf(error)}` }
  }
}

async function getAllDownloadConfigs() {
  try {
    return { success: true, data: await readDownloadConfig(), message: '获取所有配置成功' }
  } catch (error) {
    console.error('获取所有配置失败:', error)
    return { success: false, data: {}, message: `获取所有配置失败: ${reasonOf(error)}` }
  }
}

async function addDownloadHistory(task, key) {
  try {
    return await changeConfig(key, (config, name) => {
      config[name] ??= baseRecord()
      const history = Array.isArray(config[name].history) ? config[name].history : []
      config[name].history = [withoutTokens(task), ...history].slice(0, HISTORY_LIMIT)
    })
  } catch (error) {
    console.error('添加下载历史失败:', error)
    return false
  }
}

// What the completion handling learns after the entry went in (how the unpacking ended); an entry
// removed meanwhile stays removed.
async function updateDownloadHistory(taskId, changes, key) {
  try {
    return await changeConfig(key, (config, name) => {
      const history = Array.isArray(config[name]?.history) ? config[name].history : []
      const entry = history.find((candidate) => candidate?.id === taskId)
      if (!entry) return false
      Object.assign(entry, changes)
    })
  } catch (error) {
    console.error('更新下载历史失败:', error)
    return false
  }
}

async function removeDownloadHistory(taskId, key) {
  try {
    return await changeConfig(key, (config, name) => {
      const record = config[name]
      if (!record) return false
      const history = Array.isArray(record.history) ? record.history : []
      record.history = taskId === 'all' ? [] : history.filter((entry) => entry?.id !== taskId)
    })
  } catch (error) {
    console.error('移除下载历史失败:', error)
    return false
  }
}

export const DownloadConfigStorage = Object.freeze({
  readDownloadConfig,
  saveDownloadConfig,
  getDefaultDownloadPath,
  getLastDownloadPath,
  getDownloadPathOrFallback,
  saveLastDownloadPath,
  setDefaultDownloadPath,
  getAutoDownloadConfig,
  updateAutoDownloadConfig,
  chooseDownloadDirectory,
  getDownloadHistory,
  getAllDownloadConfigs,
  addDownloadHistory,
  updateDownloadHistory,
  removeDownloadHistory,
  setAsideIfDamaged,
})
