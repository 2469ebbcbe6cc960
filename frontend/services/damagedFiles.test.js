import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { AccountStorage } from './accountStorage.js'
import { takeDamagedFileNotices } from './damagedFiles.js'
import { DownloadConfigStorage } from './downloadConfigStorage.js'
import { APP_DATA_DIR, installFakeNative, removeFakeNative } from './testing/fakeNative.js'

const NOW = new Date('2026-12-16T09:30:05Z').getTime()
const COPY_STAMP = '20261216-093005'

const ACCOUNTS_TEXT = JSON.stringify(
  { currentAccount: { keep_tb: { nick: 'keep', type: 'tb', access_token: 'sealed-x', access_token_encrypted: true } } },
  null,
  2,
)
const CONFIG_TEXT = JSON.stringify({ default: { history: [] }, keep_tb: { defaultDownloadPath: '/keep', history: [{ id: 'old' }] } }, null, 2)

// Each data file with its intact text, the first write a seller's action makes, and what that write leaves.
const FILES = [
  {
    name: 'accounts.json',
    label: '账号文件',
    intact: ACCOUNTS_TEXT,
    read: async () => Object.keys(await AccountStorage.loadAccountList()),
    change: () => AccountStorage.saveAccount('new', { nick: 'new', access_token: 'a' }),
    written: (json) => Object.keys(json.currentAccount),
    expected: ['new_tb'],
    setAside: () => AccountStorage.loadAccountList({ setAsideDamaged: true }),
  },
  {
    name: 'download_config.json',
    label: '下载设置文件',
    intact: CONFIG_TEXT,
    read: async () => Object.keys(await DownloadConfigStorage.readDownloadConfig('keep_tb')),
    change: () => DownloadConfigStorage.addDownloadHistory({ id: 't1' }, 'keep_tb'),
    written: (json) => json.keep_tb.history.map((entry) => entry.id),
    expected: ['t1'],
    setAside: () => DownloadConfigStorage.setAsideIfDamaged(),
  },
]

// Each damage as the native side shows it; `text` is what the file holds (a folder holds none).
const DAMAGES = [
  { what: 'cut in half', put: (f) => f.intact.slice(0, f.intact.length >> 1), reason: '内容不是完整的JSON' },
  { what: 'null', put: () => 'null', reason: '内容不是所需的数据' },
  { what: '[]', put: () => '[]', reason: '内容不是所需的数据' },
  { what: 'invalid UTF-8', put: (f) => f.intact, failRead: 'failed to read file: not UTF-8 text', reason: '不是UTF-8文本' },
  { what: 'a folder', folder: true, reason: '不是普通文件' },
  { what: 'unreadable', put: (f) => f.intact, failRead: 'failed to open file: Permission denied', reason: '无法读取: failed to open file: Permission denied' },
]

let native

function damage(file, { put, folder, failRead }) {
  if (folder) {
    native.folders.add('vyn_data')
    native.folders.add(`vyn_data/${file.name}`)
  } else {
    native.putFile(file.name, put(file))
  }
  // Refused for the damaged file only (the read, and the change's own): a new file reads again.
  if (failRead) native.fail('plugin:fs|read_text_file', failRead, 2)
  return folder ? undefined : put(file)
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(NOW)
  native = installFakeNative()
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  takeDamagedFileNotices()
})
afterEach(() => {
  removeFakeNative()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe.each(FILES)('a damaged $name', (file) => {
  const copyName = `${file.name}.damaged-${COPY_STAMP}`

  it.each(DAMAGES)('$what: reads as empty, and the first change keeps it beside itself and says where', async (kind) => {
    const before = damage(file, kind)
    await expect(file.read()).resolves.not.toContain('keep_tb')
    expect(native.writes).toEqual([])

    await expect(file.change()).resolves.toBe(true)
    expect(file.written(native.json(file.name))).toEqual(file.expected)
    if (kind.folder) expect(native.folders.has(`vyn_data/${copyName}`)).toBe(true)
    else expect(native.file(copyName)).toBe(before)
    expect(takeDamagedFileNotices()).toEqual([
      { text: `${file.label}无法读取（${kind.reason}），原文件已另存为: ${APP_DATA_DIR}/vyn_data/${copyName}` },
    ])

    // The next change finds a good file: the copy stays as it is, and nothing more is said.
    await file.change()
    expect(native.writes.filter((path) => path.includes('damaged'))).toHaveLength(1)
    expect(takeDamagedFileNotices()).toEqual([])
  })

  it('with a byte-order mark is read, not damage, and is written back without it', async () => {
    native.putFile(file.name, `\uFEFF${file.intact}`)
    await expect(file.read()).resolves.toContain('keep_tb')
    await file.change()
    expect(native.file(file.name)).not.toMatch(/^\uFEFF/)
    expect(native.json(file.name)).toHaveProperty(file.name === 'accounts.json' ? 'currentAccount.keep_tb' : 'keep_tb')
    expect(takeDamagedFileNotices()).toEqual([])
  })

  it('is set aside at once for the account page; a good file is left alone', async () => {
    native.putFile(file.name, file.intact)
    await file.setAside()
    expect(native.file(file.name)).toBe(file.intact)
    expect(takeDamagedFileNotices()).toEqual([])

    native.putFile(file.name, '{"cut')
    await file.setAside()
    expect(native.file(copyName)).toBe('{"cut')
    expect(takeDamagedFileNotices()).toHaveLength(1)
  })

  it('that cannot be set aside is never written over, and the seller is told once', async () => {
    native.putFile(file.name, '{"cut')
    native.fail('plugin:fs|set_aside', 'failed to set file aside: Read-only file system')
    await file.change().catch(() => {})
    await file.change().catch(() => {})
    expect(native.file(file.name)).toBe('{"cut')
    expect(native.writes).toEqual([])
    expect(takeDamagedFileNotices()).toEqual([
      { text: `${file.label}无法读取（内容不是完整的JSON），也无法另存（failed to set file aside: Read-only file system），新的更改不会保存` },
    ])
  })
})

it('an accounts file whose accounts are not an object is damage, not a place to lose a sign-in', async () => {
  native.putFile('accounts.json', '{"currentAccount": []}')
  await AccountStorage.saveAccount('new', { nick: 'new' })
  expect(Object.keys(native.json('accounts.json').currentAccount)).toEqual(['new_tb'])
  expect(native.file(`accounts.json.damaged-${COPY_STAMP}`)).toBe('{"currentAccount": []}')
})
