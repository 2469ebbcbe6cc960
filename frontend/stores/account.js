// The window's decrypted shop accounts, their automatic download settings, and the account rules
// that every page shares: the key, the token lifetime and the chosen account.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { accountKey } from '@/services/accountKey.js'
import { AccountStorage } from '@/services/accountStorage.js'
import { accountSettingsRecord, DownloadConfigStorage } from '@/services/downloadConfigStorage.js'

// Tokens live a fixed two hours from the last save; the last 15 minutes count as about to expire.
const TOKEN_LIFETIME_MS = 2 * 60 * 60 * 1000
const EXPIRY_WARNING_MS = 15 * 60 * 1000

export const useAccountStore = defineStore('account', () => {
  const accounts = ref({})
  const currentAccount = ref(null)
  const autoDownloadConfigs = ref({})

  const getAccountKey = (account) => accountKey(account)

  function getAccountObject(account) {
    const { nick, token, type, startTime, lastLoginTime } = account
    return { nick, token, type, startTime, lastLoginTime, ...account }
  }

  async function loadAccounts(options) {
    accounts.value = await AccountStorage.loadAccountList(options)
    console.log('✅ 账号列表加载成功', Object.keys(accounts.value).length)
    return true
  }

  async function deleteAccount(key) {
    console.log('删除账号，accountKey:', key)
    try {
      await AccountStorage.deleteAccountRecord(key)
      delete accounts.value[key]
      delete autoDownloadConfigs.value[key]
      console.log('✅ 账号删除成功:', key)
      return true
    } catch (error) {
      console.error('删除账号失败:', error)
      return false
    }
  }

  function setCurrentAccount(account) {
    currentAccount.value = account
    const { nick, type, seller_id } = account
    localStorage.setItem('currentAccount', JSON.stringify({ nick, type, seller_id }))
  }

  const getExpirationTime = (account) =>
    (account.lastLoginTime || account.startTime || Date.now()) + TOKEN_LIFETIME_MS

  const isAccountExpired = (account) => Date.now() > getExpirationTime(account)

  const isAccountAboutToExpire = (account) =>
    Date.now() > getExpirationTime(account) - EXPIRY_WARNING_MS && !isAccountExpired(account)

  const getExpiringAccounts = computed(() => Object.values(accounts.value).filter(isAccountAboutToExpire))
  const getExpiredAccounts = computed(() => Object.values(accounts.value).filter(isAccountExpired))

  async function loadAutoDownloadConfig(key) {
    const config = await DownloadConfigStorage.getAutoDownloadConfig(key)
    autoDownloadConfigs.value[key] = config
    return config
  }

  async function loadAllAutoDownloadConfigs() {
    const { data } = await DownloadConfigStorage.getAllDownloadConfigs()
    autoDownloadConfigs.value = data
    console.log('✅ 所有自动下载配置加载成功', Object.keys(data).length)
    return true
  }

  // A file that was not written is no saved setting: the update's message is passed on, and the
  // former settings stay.
  async function saveAutoDownloadConfig(key, config) {
    const update = await DownloadConfigStorage.updateAutoDownloadConfig(config, key)
    if (!update.success) throw new Error(update.message)
    autoDownloadConfigs.value[key] = config
    console.log('✅ 自动下载配置保存成功:', key)
    return true
  }

  const getAutoDownloadConfigForAccount = (key) => autoDownloadConfigs.value[key] ?? null

  const settingsOf = (account) => autoDownloadConfigs.value[getAccountKey(getAccountObject(account))]

  const getAccountAutoDownloadStatus = (account) => settingsOf(account)?.autoDownloadEnabled ?? false
  const getAccountAutoDownloadInterval = (account) => settingsOf(account)?.refreshInterval ?? 30
  const getAccountDownloadPath = (account) => settingsOf(account)?.defaultDownloadPath ?? ''

  function hasValidAutoDownloadConfig(account) {
    const settings = settingsOf(account)
    return settings?.autoDownloadEnabled === true && typeof settings.defaultDownloadPath === 'string' &&
      settings.defaultDownloadPath.trim() !== ''
  }

  function initAutoDownloadConfig(key) {
    const config = accountSettingsRecord()
    autoDownloadConfigs.value[key] = config
    return config
  }

  function cleanupInvalidConfigs() {
    const known = new Set(Object.values(accounts.value).map(getAccountKey))
    for (const key of Object.keys(autoDownloadConfigs.value)) {
      if (!known.has(key)) delete autoDownloadConfigs.value[key]
    }
  }

  const getAutoDownloadEnabledAccounts = computed(() =>
    Object.values(accounts.value).filter((account) => getAccountAutoDownloadStatus(account) === true),
  )

  return {
    accounts,
    currentAccount,
    autoDownloadConfigs,
    getAccountKey,
    getAccountObject,
    loadAccounts,
    deleteAccount,
    setCurrentAccount,
    getExpirationTime,
    isAccountExpired,
    isAccountAboutToExpire,
    getExpiringAccounts,
    getExpiredAccounts,
    loadAutoDownloadConfig,
    loadAllAutoDownloadConfigs,
    saveAutoDownloadConfig,
    getAutoDownloadConfigForAccount,
    getAccountAutoDownloadStatus,
    getAccountAutoDownloadInterval,
    getAccountDownloadPath,
    hasValidAutoDownloadConfig,
    initAutoDownloadConfig,
    cleanupInvalidConfigs,
    getAutoDownloadEnabledAccounts,
  }
})
