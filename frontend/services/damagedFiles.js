// A data file that is there but could not be read or used is never written over: it is first set
// aside beside itself, and the account page tells the seller once what happened and where the copy is.
import { ref } from 'vue'
import { setAside } from '../shell/fs.js'
import { IN_APP_DATA, reasonOf } from './dataFiles.js'

const FILE_NAMES = Object.freeze({
  'vyn_data/accounts.json': '账号文件',
  'vyn_data/download_config.json': '下载设置文件',
})

// What the seller is still to be told, oldest first: { text }.
export const damagedFileNotices = ref([])
// Files whose setting aside failed and were already told of, so a failing save does not repeat it.
const toldUnmoved = new Set()

// The damage in the seller's words. Read failures are the native side's texts; the rest are ours.
export function damageReason(damage) {
  const text = reasonOf(damage)
  if (damage instanceof SyntaxError) return '内容不是完整的JSON'
  if (damage instanceof TypeError) return '内容不是所需的数据'
  if (/not UTF-8/.test(text)) return '不是UTF-8文本'
  if (/Is a directory|not a regular file/.test(text)) return '不是普通文件'
  return `无法读取: ${text}`
}

// Sets the file aside and answers the copy's path; rejects when it cannot, and the file must then
// stay as it is.
export async function setAsideDamagedFile(path, damage) {
  const name = FILE_NAMES[path] ?? path
  const reason = damageReason(damage)
  try {
    const copy = await setAside(path, IN_APP_DATA)
    console.warn('已另存无法读取的数据文件:', path, '->', copy)
    toldUnmoved.delete(path)
    damagedFileNotices.value.push({ text: `${name}无法读取（${reason}），原文件已另存为: ${copy}` })
    return copy
  } catch (error) {
    console.error('另存数据文件失败:', path, reasonOf(error))
    if (!toldUnmoved.has(path)) {
      toldUnmoved.add(path)
      damagedFileNotices.value.push({ text: `${name}无法读取（${reason}），也无法另存（${reasonOf(error)}），新的更改不会保存` })
    }
    throw error
  }
}

export function takeDamagedFileNotices() {
  const notices = damagedFileNotices.value
  damagedFileNotices.value = []
  return notices
}
