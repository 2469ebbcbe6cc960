// "accounts.json": the signed-in shop accounts, their token members encrypted.
import { exists, readTextFile } from '../shell/fs.js'
import { appDataDir } from '../shell/path.js'
import { accountKey } from './accountKey.js'
import { ACCOUNTS_FILE, IN_APP_DATA, isMissingFile, makeDataDir, parseJson, reasonOf, writeJsonFile } from './dataFiles.js'
import { setAsideDamagedFile } from './damagedFiles.js'
import { serialised } from './fileQueue.js'
import { TokenCipherClient } from './tokenCipherClient.js'

export const TOKEN_FIELDS = Object.freeze(['access_token', 'refresh_token', 'token'])

const emptyFile = () => ({ currentAccount: {} })

async function ensureDataDir() {
  try {
    console.log('AppData 目录路径:', await appDataDir())
    await makeDataDir()
  } catch (error) {
    console.error('初始化数据目录失败:', error)
  }
}

const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value)

// A file that could not be checked, read or used may still hold every account: nothing is ever
// written over it (a change sets it aside first, see `loadForChange`).
function damaged(error) {
  console.error('读取账号数据失败:', reasonOf(error))
  return { data: emptyFile(), damage: error }
}

function parseAccounts(text) {
  const data = parseJson(text)
  if (!isObject(data) || !(data.currentAccount == null || isObject(data.currentAccount))) {
    throw new TypeError('not an accounts object')
  }
  return data
}

// The file's object, and `damage` when the file is there but could not be read or used.
async function loadFile() {
  await ensureDataDir()
  let present
  try {
    present = await exists(ACCOUNTS_FILE, IN_APP_DATA)
  } catch (error) {
    return damaged(error)
  }
  if (!present) {
    console.log('账号文件不存在，创建新文件')
    const created = emptyFile()
    try {
      await writeJsonFile(ACCOUNTS_FILE, created)
    } catch (error) {
      console.error('读取账号数据失败:', reasonOf(error))
    }
    return { data: created }
  }
  let text
  try {
    text = await readTextFile(ACCOUNTS_FILE, IN_APP_DATA)
  } catch (error) {
    if (!isMissingFile(error)) return damaged(error)
    text = ''
  }
  if (!text.trim()) return { data: emptyFile() }
  try {
    return { data: parseAccounts(text) }
  } catch (error) {
    return damaged(error)
  }
}

// The file to change: a damaged one is set aside first and a new one begun.
async function loadForChange() {
  const file = await loadFile()
  if (!file.damage) return file
  await setAsideDamagedFile(ACCOUNTS_FILE, file.damage)
  const fresh = await loadFile()
  if (fresh.damage) throw fresh.damage
  return fresh
}

// Tokens saved before they were encrypted were stored as Base64 of their URI-encoded text.
function openLegacyText(stored) {
  try {
    return decodeURIComponent(atob(stored))
  } catch {
    return stored
  }
}

async function readAccountsFile() {
  return serialised(ACCOUNTS_FILE, async () => (await loadFile()).data)
}

// The account page's read: a damaged file is set aside at once, so that the seller learns where it
// is, and the new file is read in the same turn of the queue. A file that cannot be set aside reads
// as empty, as any damaged one does.
function readSettingAsideDamaged() {
  return serialised(ACCOUNTS_FILE, () => loadForChange().then(({ data }) => data, () => emptyFile()))
}

async function encryptAccountFields(account) {
  const record = { ...account }
  for (const field of TOKEN_FIELDS) {
    if (!record[field]) continue
    record[field] = await TokenCipherClient.encrypt(record[field])
    record[`${field}_encrypted`] = true
  }
  return record
}

async function decryptAccountFields(stored) {
  const record = { ...stored }
  await Promise.all(TOKEN_FIELDS.filter((field) => record[field]).map(async (field) => {
    try {
      record[field] = await TokenCipherClient.decrypt(record[field])
      delete record[`${field}_encrypted`]
    } catch (error) {
      console.error('解密', field, '失败:', error)
      record[field] = openLegacyText(record[field])
    }
  }))
  return record
}

async function loadAccountList({ setAsideDamaged = false } = {}) {
  try {
    const file = await (setAsideDamaged ? readSettingAsideDamaged() : readAccountsFile())
    const stored = Object.entries(file.currentAccount ?? {}).filter(([key, record]) => !key.startsWith('_') && record)
    // Every account is opened at once: one after another, the cipher's round trips were most of
    // the account page's start. The list keeps the file's order.
    const opened = await Promise.all(stored.map(([key, record]) => decryptAccountFields(record).catch((error) => {
      console.error('解析账号数据失败:', key, error)
      return null
    })))
    const list = {}
    stored.forEach(([key, record], at) => {
      if (!opened[at]) return
      list[key] = {
        ...record,
        access_token: opened[at].access_token || '',
        refresh_token: opened[at].refresh_token || '',
        token: opened[at].token || '',
        token_type: opened[at].token_type || 'Bearer',
      }
    })
    return list
  } catch (error) {
    console.error('格式化账号数据失败:', error)
    return {}
  }
}

// `replacing`: the `lastLoginTime` of the record that this one renews. The save is refused when
// the file no longer holds that record under the key: it was deleted or saved anew meanwhile.
async function saveAccount(nick, account, { replacing } = {}) {
  return serialised(ACCOUNTS_FILE, async () => {
    try {
      const { data } = await loadForChange()
      data.currentAccount ??= {}
      const key = accountKey({ nick, type: account.type })
      const record = await encryptAccountFields({ ...account, lastLoginTime: Date.now() })
      if (replacing !== undefined && data.currentAccount[key]?.lastLoginTime !== replacing) {
        throw new Error('账号记录已删除或已更新')
      }
      data.currentAccount[key] = record
      await writeJsonFile(ACCOUNTS_FILE, data)
      console.log('账号数据保存成功（已加密）:', key)
      return true
    } catch (error) {
      console.error('保存账号数据失败:', error)
      throw error
    }
  })
}

async function deleteAccountRecord(key) {
  return serialised(ACCOUNTS_FILE, async () => {
    try {
      const { data, damage } = await loadFile()
      if (damage) throw damage
      if (!data.currentAccount) return true
      if (key && Object.hasOwn(data.currentAccount, key)) {
        delete data.currentAccount[key]
        console.log('删除账号:', key)
        await writeJsonFile(ACCOUNTS_FILE, data)
      }
      return true
    } catch (error) {
      console.error('删除账号数据失败:', error)
      throw error
    }
  })
}

export const AccountStorage = Object.freeze({
  readAccountsFile,
  loadAccountList,
  saveAccount,
  deleteAccountRecord,
  decryptAccountFields,
  encryptAccountFields,
})
