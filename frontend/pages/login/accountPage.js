// The account page's rules: the card texts, the automatic-extraction map and the settings form.
import { accountKey } from '@/services/accountKey.js'

// Each account's automatic-extraction flag by key. The key is spelled exactly so.
export const AUTO_ZIP_KEY = 'autoZipLoacl'

export const MIN_REFRESH_INTERVAL_S = 10

export function accountStatusText(store, account) {
  if (store.isAccountExpired(account)) return '已过期'
  if (store.isAccountAboutToExpire(account)) return '即将过期'
  return '正常'
}

export function shopTypeLabel(type) {
  if (type === 'tb') return '淘天店'
  if (type === 'dy') return '抖音店'
  return '京东店'
}

// The stored map with every listed key that has no flag set to on. Throws on a stored text that
// is not JSON.
export function completedAutoZip(storedText, keys) {
  const flags = storedText === null ? {} : JSON.parse(storedText)
  for (const key of keys) {
    if (flags[key] === undefined || flags[key] === null) flags[key] = true
  }
  return flags
}

export function refreshAutoZip(keys) {
  const flags = completedAutoZip(localStorage.getItem(AUTO_ZIP_KEY), keys)
  localStorage.setItem(AUTO_ZIP_KEY, JSON.stringify(flags))
  return flags
}

export function setAutoZip(flag, key) {
  const flags = JSON.parse(localStorage.getItem(AUTO_ZIP_KEY)) ?? {}
  flags[key] = flag
  localStorage.setItem(AUTO_ZIP_KEY, JSON.stringify(flags))
}

export function settingsForm(account, config) {
  return {
    nick: account.nick,
    type: account.type,
    autoDownloadEnabled: config?.autoDownloadEnabled ?? false,
    refreshInterval: config?.refreshInterval ?? 10,
    downloadPath: config?.defaultDownloadPath ?? '',
  }
}

// What keeps the form from being saved, or null. An empty interval counts as 0.
export function settingsProblem(form) {
  if (Number(form.refreshInterval || 0) < MIN_REFRESH_INTERVAL_S) return '间隔必须大于10秒'
  if (form.autoDownloadEnabled && !form.downloadPath) return '请选择文件下载地址'
  return null
}

export const settingsKey = (form) => accountKey({ nick: form.nick, type: form.type })

export function settingsRecord(form) {
  return {
    autoDownloadEnabled: form.autoDownloadEnabled,
    refreshInterval: form.refreshInterval,
    defaultDownloadPath: form.downloadPath,
  }
}
