// The front end's two JSON files end to end: its own storage modules, their bridge calls posted
// from the real page, the native file and cipher facilities, and the files on disk.
import assert from 'node:assert/strict'
import { randomBytes } from 'node:crypto'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { fileURLToPath } from 'node:url'
import { appDataDir, startApp } from './lib/app.js'
import { postFromPage, withErrorsCaptured } from './lib/front_end.js'

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')

// The build fixes the settings in the bundle; here they come from the sandbox deployment. The
// cipher runs natively under whatever key the module passes, so a passphrase of this run's own
// serves. It must never be printed.
const passphrase = randomBytes(24).toString('base64')
globalThis.__QUILLORA_SETTINGS__ = {
  ...JSON.parse(fs.readFileSync(path.join(repo, 'config/settings/sandbox.json'), 'utf8')),
  TOKEN_PASSPHRASE: passphrase,
}
const { AccountStorage, TOKEN_FIELDS } = await import('../../frontend/services/accountStorage.js')
const { DownloadConfigStorage } = await import('../../frontend/services/downloadConfigStorage.js')
const { invoke } = await import('../../frontend/shell/bridge.js')

const dataDir = path.join(appDataDir, 'vyn_data')
const accountsFile = path.join(dataDir, 'accounts.json')
const configFile = path.join(dataDir, 'download_config.json')
const layoutOf = (value) => JSON.stringify(value, null, 2)

const secret = (name) => `${name}-${randomBytes(8).toString('hex')}`
const ACCOUNT = {
  nick: 'e2e-shop:assistant',
  token: secret('code'),
  type: 'dy',
  seller_id: '2718',
  expires_in: 7200,
  app_key: 'e2e-app',
  access_token: secret('access'),
  refresh_token: secret('refresh'),
  token_type: 'Bearer',
}
const KEY = 'e2e-shop_dy'
const DEFAULT_RECORD = { defaultDownloadPath: '', lastDownloadPath: '', maxConcurrentDownloads: 3, history: [] }

let app

before(async () => {
  fs.rmSync(dataDir, { recursive: true, force: true })
  app = await startApp('files')
  postFromPage(app)
})

after(async () => {
  await app?.stop()
})

test('an account saved through AccountStorage is stored with its tokens sealed, and reads back plain', async () => {
  const savedFrom = Date.now()
  assert.equal(await AccountStorage.saveAccount(ACCOUNT.nick, ACCOUNT), true)

  const text = fs.readFileSync(accountsFile, 'utf8')
  const file = JSON.parse(text)
  assert.equal(text, layoutOf(file), 'two-space layout without a final newline')
  assert.deepEqual(Object.keys(file), ['currentAccount'])
  assert.deepEqual(Object.keys(file.currentAccount), [KEY])
  const stored = file.currentAccount[KEY]
  for (const field of TOKEN_FIELDS) {
    assert.ok(!text.includes(ACCOUNT[field]), `${field} stored in clear`)
    assert.equal(stored[`${field}_encrypted`], true, field)
    const opened = await invoke('decrypt_text', { key: passphrase, ciphertext: stored[field] })
    assert.equal(opened.success, true, `${field}: ${opened.error}`)
    assert.equal(opened.data, ACCOUNT[field], field)
  }
  assert.ok(stored.lastLoginTime >= savedFrom && stored.lastLoginTime <= Date.now())

  assert.deepEqual(await AccountStorage.decryptAccountFields(stored), { ...ACCOUNT, lastLoginTime: stored.lastLoginTime })
  const listed = (await AccountStorage.loadAccountList())[KEY]
  for (const [member, value] of Object.entries(ACCOUNT)) assert.equal(listed[member], value, member)

  const output = app.stdout() + app.stderr()
  assert.ok(!output.includes(passphrase), 'the passphrase reached the output')
  for (const field of TOKEN_FIELDS) assert.ok(!output.includes(ACCOUNT[field]), `${field} reached the output`)
})

test('a save replaces the account file through a new file, never rewriting the old one in place', async () => {
  const replaced = fs.statSync(accountsFile).ino
  assert.equal(await AccountStorage.saveAccount(ACCOUNT.nick, { ...ACCOUNT, app_key: 'e2e-app-2' }), true)
  assert.notEqual(fs.statSync(accountsFile).ino, replaced)
  assert.equal(JSON.parse(fs.readFileSync(accountsFile, 'utf8')).currentAccount[KEY].app_key, 'e2e-app-2')
})

test('the first read through DownloadConfigStorage creates download_config.json with only the "default" record', async () => {
  fs.rmSync(configFile, { force: true })
  assert.deepEqual(await DownloadConfigStorage.readDownloadConfig(KEY), { default: DEFAULT_RECORD })
  assert.equal(fs.readFileSync(configFile, 'utf8'), layoutOf({ default: DEFAULT_RECORD }))
})

const CORRUPT = '{"default": '

test('a download_config.json that is not JSON is not overwritten by a failed read', async () => {
  fs.writeFileSync(configFile, CORRUPT)
  const read = await withErrorsCaptured(() => DownloadConfigStorage.readDownloadConfig(KEY))
  assert.deepEqual(read.value, { default: DEFAULT_RECORD })
  assert.deepEqual(read.lines, ['读取配置失败: SyntaxError: not valid JSON'])
  const history = await withErrorsCaptured(() => DownloadConfigStorage.getDownloadHistory(KEY))
  assert.deepEqual(history.value, { success: true, data: [], message: '获取历史记录成功' })
  assert.equal(fs.readFileSync(configFile, 'utf8'), CORRUPT)
})

test('the native writes leave no temporary file beside the two files', () => {
  assert.deepEqual(fs.readdirSync(dataDir).sort(), ['accounts.json', 'download_config.json'])
})
