// Signing shops in, renewing their tokens, the account page and the main page's navigation, in the
// real application against the sandbox. Links arrive as the desktop delivers them: by starting the
// application a second time with the link.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { appDataDir, launchApp, startApp, waitUntil } from './lib/app.js'
import { watchMessages } from './lib/messages.js'
import { startSandbox } from './lib/sandbox.js'
import { typeText } from './lib/x11.js'

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'
const DATA_DIR = path.join(appDataDir, 'vyn_data')
const ACCOUNTS_FILE = path.join(DATA_DIR, 'accounts.json')
const CONFIG_FILE = path.join(DATA_DIR, 'download_config.json')
const MINUTE = 60 * 1000
const browserLog = path.join(process.env.QUILLORA_E2E_TMP ?? '', 'accounts-browser.log')

let sandbox
let app
let launches = 0
let failures = 0

// Stands in for the desktop's browser: writes down each address the page opens.
function installFakeBrowser() {
  const script = path.join(process.env.QUILLORA_E2E_TMP, 'accounts-browser')
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${browserLog}'\n`, { mode: 0o755 })
  const applications = path.join(process.env.XDG_DATA_HOME, 'applications')
  fs.mkdirSync(applications, { recursive: true })
  fs.writeFileSync(path.join(applications, 'accounts-browser.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Fake browser', `Exec=${script} %u`,
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;', '',
  ].join('\n'))
  for (const scheme of ['http', 'https']) {
    execFileSync('xdg-mime', ['default', 'accounts-browser.desktop', `x-scheme-handler/${scheme}`])
  }
}

const browsed = () => (fs.existsSync(browserLog) ? fs.readFileSync(browserLog, 'utf8').split('\n').filter(Boolean) : [])

// A check that never passes leaves a picture of the page behind.
async function settled(check, what, timeoutMs = 10000) {
  if (await waitUntil(check, timeoutMs, 100)) return
  await app?.screenshot(`accounts-failed-${++failures}`).catch(() => {})
  assert.fail(what)
}

const page = (script, args) => app.session.execute(script, args)
const hash = () => page('return location.hash')
const texts = (css) => page('return [...document.querySelectorAll(arguments[0])].map((e) => e.innerText.trim())', [css])

// Clicks, as a person would, the element an XPath finds once it shows and has stood still for a
// few looks (dialogs and boxes zoom in, and on a loaded machine their animation starts late).
async function clickXPath(xpath, what = xpath) {
  let id = null
  const looks = []
  await settled(async () => {
    try {
      id = (await app.session.send('POST', '/element', { using: 'xpath', value: xpath }))[ELEMENT]
      const rect = await page(`const r = arguments[0].getBoundingClientRect()
        const moving = document.getAnimations()
          .some((a) => a.playState === 'running' && a.effect?.target?.contains(arguments[0]))
        return r.width > 0 && r.height > 0 && !moving && JSON.stringify(r)`,
      [{ [ELEMENT]: id }])
      looks.push(rect)
      return looks.length >= 3 && looks.slice(-3).every((look) => look && look === rect)
    } catch {
      return false
    }
  }, `${what} never showed`, 20000)
  await app.session.click(id)
}

// A click whose effect a check can see, clicked again while it has none: a click that lands while
// a dialog is still opening is lost.
async function clickUntil(xpath, check, what) {
  for (let attempt = 0; attempt < 3; attempt++) {
    await clickXPath(xpath)
    if (await waitUntil(check, 3000, 100)) return
  }
  await settled(check, what, 0)
}

const button = (text, scope = '') => `${scope}//button[normalize-space(.)=${JSON.stringify(text)}]`
const cardOf = (nick) => `//div[contains(@class,'account-card')][.//h3[normalize-space(.)=${JSON.stringify(nick)}]]`
const cards = () => texts('.account-card .account-nick')
const messages = () => texts('.el-message__content')
const visibleOverlays = () => page("return [...document.querySelectorAll('.el-overlay')].filter((o) => getComputedStyle(o).display !== 'none').length")

async function start(name, env) {
  app = await startApp(name, [], env)
  await settled(async () => (await texts('.login-title'))[0] === 'Quillora - 账号管理', 'the account page did not show')
}

async function stopApp() {
  await app?.stop()
  app = null
}

// Follows the sign-in page the page opened, as the seller would in the browser, to its deep link.
async function followSignIn(authorizeUrl, sellerId) {
  const shown = await fetch(authorizeUrl)
  assert.equal(shown.status, 200, await shown.clone().text())
  const html = await shown.text()
  const form = new URLSearchParams([...html.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)"/g)]
    .map(([, name, value]) => [name, value.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&')]))
  form.set('seller_id', sellerId)
  const agreed = await fetch(authorizeUrl.split('?')[0], { method: 'POST', body: form, redirect: 'manual' })
  assert.equal(agreed.status, 303)
  const callback = await (await fetch(agreed.headers.get('location'))).text()
  return /id="deep-link" href="([^"]+)"/.exec(callback)[1].replace(/&amp;/g, '&')
}

// The desktop's way of handing a link over: a second start of the application with it.
async function deliver(link) {
  const second = launchApp(`accounts-link-${++launches}`, [link])
  await settled(() => !second.isRunning(), 'the second start did not hand over and end')
}

// The copies of damaged data files kept beside them.
const keptCopies = () => (fs.existsSync(DATA_DIR) ? fs.readdirSync(DATA_DIR).filter((name) => name.includes('.damaged-')) : [])

const storedAccounts = () => JSON.parse(fs.readFileSync(ACCOUNTS_FILE, 'utf8')).currentAccount

function changeStoredAccount(key, change) {
  const file = JSON.parse(fs.readFileSync(ACCOUNTS_FILE, 'utf8'))
  Object.assign(file.currentAccount[key], change)
  fs.writeFileSync(ACCOUNTS_FILE, JSON.stringify(file, null, 2))
}

async function signInThroughPage(sellerId) {
  const opened = browsed().length
  await clickUntil(button('+ 添加新账号'), async () => (await visibleOverlays()) === 1, 'the type dialog did not open')
  await clickUntil(button('淘天店', "//div[contains(@class,'el-dialog')][.//span[normalize-space(.)='选择登录类型']]"),
    () => browsed().length > opened, 'the authorisation page was not opened in the browser')
  const authorize = browsed().at(-1)
  return { authorize, link: await followSignIn(authorize, sellerId) }
}

before(async () => {
  installFakeBrowser()
  sandbox = await startSandbox()
  await start('accounts')
})

// The suites of a run share the data folder: the next one starts without these accounts.
after(async () => {
  await stopApp()
  await sandbox?.stop()
  for (const file of ['accounts.json', 'download_config.json', ...keptCopies()]) fs.rmSync(path.join(DATA_DIR, file), { force: true })
})

test('a shop signs in through the browser and the deep link: its card appears, its tokens stored encrypted', async () => {
  assert.deepEqual(await cards(), [])
  const { authorize, link } = await signInThroughPage('2201000002')
  const s = sandbox.settings
  assert.equal(authorize, `${s.OAUTH_AUTHORIZE_URL}?response_type=code&client_id=${s.OAUTH_CLIENT_ID}` +
    `&redirect_uri=${encodeURIComponent(s.OAUTH_REDIRECT_URI)}&state=${s.OAUTH_STATE}&view=web`)
  assert.ok(link.startsWith('quillora://'), link)

  await deliver(link)
  await settled(async () => (await cards()).includes('木棉工坊:小周'), 'no card for the signed-in shop')
  const card = await texts(`.account-card`)
  assert.match(card[0], /自动下载未开启/)
  assert.match(card[0], /类型: 淘天店/)
  assert.match(card[0], /登录时间: /)
  assert.equal(sandbox.exchanges('EXCHANGE_TOKEN').length, 1)

  const code = new URL(link).searchParams.get('token')
  const stored = storedAccounts()
  assert.deepEqual(Object.keys(stored), ['木棉工坊_tb'])
  const record = stored['木棉工坊_tb']
  assert.equal(record.nick, '木棉工坊:小周')
  assert.equal(record.seller_id, '2201000002')
  for (const member of ['token', 'access_token', 'refresh_token']) {
    assert.equal(record[`${member}_encrypted`], true, member)
    assert.match(record[member], /^[A-Za-z0-9+/]+=*$/, `${member} is not ciphertext`)
  }
  assert.notEqual(record.token, code)
  assert.ok(!/sbx[acr]_/.test(fs.readFileSync(ACCOUNTS_FILE, 'utf8')), 'a plain token is in the file')
  assert.deepEqual(JSON.parse(await page("return localStorage.getItem('autoZipLoacl')")), { 木棉工坊_tb: true })
  assert.ok(!app.stdout().includes(code), 'the code reached the output')

  // Two more shops, so the page shows a grid.
  for (const sellerId of ['2201000001', '2201000003']) {
    await deliver(await followSignIn(authorize, sellerId))
  }
  await settled(async () => (await cards()).length === 3, 'the other shops have no cards')
  await app.screenshot('accounts-light')
})

// The person's side of the native folder picker: the folder typed in once it is on the screen.
async function pickFolder(folder) {
  let id = ''
  await settled(() => {
    try {
      id = execFileSync('xdotool', ['search', '--name', '^请选择文件下载目录$'], { encoding: 'utf8' }).trim().split('\n')[0]
      return true
    } catch {
      return false
    }
  }, 'no folder picker')
  execFileSync('xdotool', ['windowactivate', '--sync', id])
  execFileSync('xdotool', ['key', 'ctrl+l'])
  typeText(`${folder}/`)
  execFileSync('xdotool', ['key', 'Return'])
}

test('automatic download settings: a folder is required, saved settings show on the card, off dims the rows', async () => {
  const nick = '木棉工坊:小周'
  const dialog = `//div[contains(@class,'el-dialog')][.//span[normalize-space(.)='自动下载设置 - ${nick}']]`
  await clickUntil(button('自动下载设置', cardOf(nick)), async () => (await visibleOverlays()) === 1, 'no settings dialog')
  await clickUntil(`${dialog}//div[contains(@class,'el-switch')]`,
    async () => (await texts('.settings-state')).includes('已开启'), 'the switch did not turn on')
  await app.screenshot('accounts-settings')
  const refused = await watchMessages(app.session)
  await clickUntil(button('保存设置', dialog), async () => (await refused.seen()).includes('请选择文件下载地址'), 'no refusal')

  const folder = path.join(process.env.HOME, '自动下载')
  fs.mkdirSync(folder, { recursive: true })
  await clickXPath(button('浏览', dialog))
  await pickFolder(folder)
  await settled(() => page("return document.querySelector('.settings-path input').value === arguments[0]", [folder]), 'the folder was not taken')
  const saved = await watchMessages(app.session)
  await clickUntil(button('保存设置', dialog), async () => (await saved.seen()).includes('自动下载设置已保存'), 'not saved')
  await settled(async () => (await visibleOverlays()) === 0, 'the dialog stayed')
  await settled(async () => /自动下载已开启[\s\S]*自动下载间隔: 30秒/.test((await texts('.account-card'))[0]), 'the card does not show the settings')
  const config = JSON.parse(fs.readFileSync(path.join(appDataDir, 'vyn_data', 'download_config.json'), 'utf8'))
  assert.deepEqual([config['木棉工坊_tb'].autoDownloadEnabled, config['木棉工坊_tb'].defaultDownloadPath], [true, folder])

  await clickUntil(button('自动下载设置', cardOf(nick)), async () => (await visibleOverlays()) === 1, 'no settings dialog')
  await settled(async () => (await texts('.settings-current'))[0] === folder, 'no current folder row')
  await clickUntil(`${dialog}//div[contains(@class,'el-switch')]`,
    async () => (await texts('.settings-state')).includes('已关闭'), 'the switch did not turn off')
  await settled(() => page(`const rows = [...document.querySelectorAll('.settings-row.dimmed')]
    return rows.length === 2 && rows.every((row) => getComputedStyle(row).opacity === '0.6') &&
      document.querySelector('.settings-row.dimmed .el-button').disabled`), 'the rows are not dimmed')
  await clickUntil(button('取消', dialog), async () => (await visibleOverlays()) === 0, 'the dialog stayed')

  await clickUntil(`${cardOf(nick)}//div[contains(@class,'el-switch')]`,
    async () => JSON.parse(await page("return localStorage.getItem('autoZipLoacl')"))['木棉工坊_tb'] === false,
    'the extraction switch was not stored')
})

test('the same link delivered twice is exchanged once; a refused exchange shows the server\'s reason', async () => {
  const { link } = await signInThroughPage('2201000003')
  const before = sandbox.exchanges('EXCHANGE_TOKEN').length
  await deliver(link)
  await settled(() => sandbox.exchanges('EXCHANGE_TOKEN').length === before + 1, 'the link was not exchanged')
  await deliver(link)
  await new Promise((resolve) => setTimeout(resolve, 1500))
  assert.equal(sandbox.exchanges('EXCHANGE_TOKEN').length, before + 1, 'the same link was exchanged again')
  assert.deepEqual(await messages(), [])

  const refused = await watchMessages(app.session)
  await deliver('quillora://oauth/callback?nick=%E6%98%9F%E6%B2%B3%E5%AE%9A%E5%88%B6&token=sbxc_forged&type=tb&seller_id=2201000003')
  await settled(async () => (await refused.seen()).includes('授权码无效或已使用'), `no refusal shown: ${await refused.seen()}`)
  assert.equal((await cards()).length, 3)
})

test('the main page: its navigation with the seller, the icon font, collapse, and back', async () => {
  await clickXPath(button('订单管理', cardOf('木棉工坊:小周')))
  await settled(async () => (await hash()) === '#/mainApp', 'not on the main page')
  assert.deepEqual(JSON.parse(await page("return localStorage.getItem('currentAccount')")),
    { nick: '木棉工坊:小周', type: 'tb', seller_id: '2201000002' })
  await settled(async () => (await texts('.nav_menu_item')).join() === '订单管理,下载列表', 'no menu')
  assert.equal((await texts('.nav_nick'))[0], '木棉工坊:小周')
  assert.equal((await texts('.nav_name'))[0], 'Quillora')
  await settled(() => page(`return document.fonts.check('16px iconfont', '\\ue635\\ue638') &&
    [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'iconfont' && f.status === 'loaded')`),
  'the icon font did not load')
  await settled(() => page("const i = document.querySelector('.nav_logo'); return i && i.complete && i.naturalWidth > 0"),
    'the logo did not load')
  // Glyphs of our own font, not the fallback's boxes: the list and the arrow differ in shape.
  const widths = await page(`return [...document.querySelectorAll('.nav_menu_item .iconfont')]
    .map((i) => i.getBoundingClientRect().width)`)
  assert.ok(widths.every((w) => w >= 15 && w <= 17), `icon widths ${widths}`)
  await settled(async () => (await messages()).length === 0, 'earlier messages stay')
  await app.screenshot('accounts-nav')

  await clickXPath("//li[@data-type='downloadList']")
  await settled(async () => (await texts('.nav_memu_active'))[0] === '下载列表', 'the download list did not become active')
  await clickXPath("//span[contains(@class,'nav_toggle')]")
  await settled(async () => (await texts('.nav_menu_item')).join() === ',', 'the names still show when collapsed')
  await settled(async () => (await page("return document.querySelector('.nav').getBoundingClientRect().width")) === 56,
    'the collapsed column is not 56 px wide')
  await app.session.send('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [{ type: 'pointerMove', origin: { [ELEMENT]: (await app.session.send('POST', '/element', { using: 'xpath', value: "//li[@data-type='order']" }))[ELEMENT] }, x: 0, y: 0 }] }] })
  await settled(async () => (await texts('.el-popper.is-dark')).includes('订单管理'), 'no tooltip on the collapsed item')
  await app.screenshot('accounts-nav-collapsed')
  await app.session.send('DELETE', '/actions')

  await clickXPath("//span[contains(@class,'nav_toggle')]")
  await clickXPath(button('返回'))
  await settled(async () => (await hash()) === '#/', 'not back on the account page')
  await settled(async () => (await cards()).length === 3, 'the cards did not come back')
  assert.equal(JSON.parse(await page("return localStorage.getItem('currentAccount')")).nick, '木棉工坊:小周')
})

test('a token in its last 15 minutes is renewed at the next start; the page follows the dark scheme', async () => {
  const key = '星河定制_tb'
  const before = storedAccounts()[key]
  changeStoredAccount(key, { lastLoginTime: Date.now() - 106 * MINUTE })
  await stopApp()
  const refreshes = sandbox.exchanges('REFRESH_TOKEN').length
  await start('accounts-dark', { GTK_THEME: 'Adwaita:dark' })
  await settled(() => sandbox.exchanges('REFRESH_TOKEN').length === refreshes + 1, 'no REFRESH_TOKEN sent', 15000)
  await settled(() => Date.now() - storedAccounts()[key].lastLoginTime < MINUTE, 'the renewed record was not saved')
  const after = storedAccounts()[key]
  assert.deepEqual(sandbox.exchanges('REFRESH_TOKEN').slice(refreshes), ['📨 REFRESH_TOKEN -> ok'])
  assert.notEqual(after.access_token, before.access_token)
  assert.notEqual(after.refresh_token, before.refresh_token)
  assert.equal(after.seller_id, '2201000003')
  assert.equal(after.access_token_encrypted, true)

  assert.equal(await page("return matchMedia('(prefers-color-scheme: dark)').matches"), true, 'GTK_THEME did not reach the page')
  assert.equal(await page("return getComputedStyle(document.querySelector('.login-page')).backgroundColor"), 'rgb(18, 18, 18)')
  await app.screenshot('accounts-dark')
})

test('an expired account shows only its re-authorisation badge and delete button; the badge opens the sign-in', async () => {
  changeStoredAccount('青柠手作旗舰店_tb', { lastLoginTime: Date.now() - 3 * 60 * MINUTE })
  await page('location.reload()')
  await settled(async () => (await cards()).length === 3, 'the page did not come back')
  const expired = cardOf('青柠手作旗舰店')
  await settled(async () => (await page(`return document.evaluate(${JSON.stringify(expired)}, document, null, 9, null)
    .singleNodeValue?.innerText`))?.includes('账号已过期，点击重新授权'), 'no expired badge')
  const buttonsOf = (xpath) => page(`const card = document.evaluate(arguments[0], document, null, 9, null).singleNodeValue
    return [...card.querySelectorAll('button')].map((b) => b.innerText.trim())`, [xpath])
  assert.deepEqual(await buttonsOf(expired), ['删除账号'])
  assert.deepEqual(await buttonsOf(cardOf('星河定制')), ['订单管理', '自动下载设置', '删除账号'])
  await app.screenshot('accounts-dark-expired')

  const opened = browsed().length
  await clickXPath(`${expired}//span[contains(@class,'badge-expired')]`)
  await settled(() => browsed().length > opened, 'the badge did not open the sign-in page')
  assert.ok(browsed().at(-1).startsWith(`${sandbox.settings.OAUTH_AUTHORIZE_URL}?response_type=code&`))
})

test('deleting an account asks first, then removes its card and its record', async () => {
  const box = "//div[contains(@class,'el-message-box')]"
  const boxShown = async () => (await visibleOverlays()) === 1 && (await texts('.el-message-box__title')).includes('提示')
  await clickUntil(button('删除账号', cardOf('星河定制')), boxShown, 'no confirm box')
  assert.match((await texts('.el-message-box__message'))[0], /确定要删除 星河定制 账号吗？/)
  await clickUntil(button('取消', box), async () => (await visibleOverlays()) === 0, 'the box stayed')
  await new Promise((resolve) => setTimeout(resolve, 500))
  assert.equal((await cards()).length, 3)

  await clickUntil(button('删除账号', cardOf('星河定制')), boxShown, 'no confirm box')
  const done = await watchMessages(app.session)
  await clickUntil(button('确定', box), async () => (await done.seen()).includes('操作成功'), 'no success message')
  await settled(async () => !(await cards()).includes('星河定制'), 'the card stayed')
  assert.deepEqual(Object.keys(storedAccounts()).sort(), ['木棉工坊_tb', '青柠手作旗舰店_tb'].sort())
})

test('a renewal answered with success but no token keeps the stored record; the next account still renews', async () => {
  // Accounts are renewed in file order: the second one's new record shows that the first was handled.
  const [faulty, healthy] = ['木棉工坊_tb', '青柠手作旗舰店_tb']
  assert.deepEqual(Object.keys(storedAccounts()), [faulty, healthy])
  changeStoredAccount(faulty, { lastLoginTime: Date.now() - 106 * MINUTE })
  changeStoredAccount(healthy, { lastLoginTime: Date.now() - 106 * MINUTE })
  const before = storedAccounts()[faulty]
  const refreshes = sandbox.exchanges('REFRESH_TOKEN').length
  assert.equal(sandbox.faults.armCommand('REFRESH_TOKEN', 'no-token', 1), null)
  await page('location.reload()')
  await settled(() => Date.now() - storedAccounts()[healthy].lastLoginTime < MINUTE, 'the second account was not renewed', 15000)
  assert.equal(sandbox.exchanges('REFRESH_TOKEN').length, refreshes + 2)
  assert.deepEqual(storedAccounts()[faulty], before)
})

test('accounts.json cut in half: kept beside itself, the seller told where, and a sign-in saves beside the copy', async () => {
  await stopApp()
  const whole = fs.readFileSync(ACCOUNTS_FILE, 'utf8')
  const half = whole.slice(0, whole.length >> 1)
  fs.writeFileSync(ACCOUNTS_FILE, half)
  await start('accounts-damaged')
  const told = (text) => text.startsWith(`账号文件无法读取（内容不是完整的JSON），原文件已另存为: ${DATA_DIR}/accounts.json.damaged-`)
  await settled(async () => (await messages()).some(told), `no message about the damaged file: ${await messages()}`)
  assert.equal(keptCopies().length, 1)
  const copy = keptCopies()[0]
  assert.equal(fs.readFileSync(path.join(DATA_DIR, copy), 'utf8'), half)
  assert.ok((await messages()).find(told).endsWith(copy))
  assert.deepEqual(await cards(), [])
  await app.screenshot('accounts-damaged-light')

  const { link } = await signInThroughPage('2201000001')
  await deliver(link)
  await settled(async () => (await cards()).includes('青柠手作旗舰店'), 'no card for the shop signed in after the damage')
  assert.deepEqual(Object.keys(storedAccounts()), ['青柠手作旗舰店_tb'])
  assert.deepEqual(keptCopies(), [copy])
  assert.equal(fs.readFileSync(path.join(DATA_DIR, copy), 'utf8'), half)
  assert.equal((await messages()).filter(told).length, 1, 'the seller was told more than once')
})

test('a damaged settings file is kept and told on the page in the dark scheme too', async () => {
  await stopApp()
  fs.writeFileSync(CONFIG_FILE, `\uFEFF${fs.readFileSync(CONFIG_FILE, 'utf8')}`.slice(0, 40))
  await start('accounts-damaged-dark', { GTK_THEME: 'Adwaita:dark' })
  const told = (text) => text.startsWith(`下载设置文件无法读取（内容不是完整的JSON），原文件已另存为: ${DATA_DIR}/download_config.json.damaged-`)
  await settled(async () => (await messages()).some(told), `no message about the settings file: ${await messages()}`)
  assert.equal(keptCopies().filter((name) => name.startsWith('download_config.json.damaged-')).length, 1)
  assert.equal(await page("return getComputedStyle(document.querySelector('.login-page')).backgroundColor"), 'rgb(18, 18, 18)')
  await app.screenshot('accounts-damaged-dark')
})

test('with no browser the sign-in page cannot open: the seller is told its address', async () => {
  await stopApp()
  // No handler for web addresses at all: the desktop has nothing to open the page with.
  const browserEntry = path.join(process.env.XDG_DATA_HOME, 'applications', 'accounts-browser.desktop')
  fs.renameSync(browserEntry, `${browserEntry}.off`)
  try {
    await start('accounts-no-browser')
    const opened = browsed().length
    await clickUntil(button('+ 添加新账号'), async () => (await visibleOverlays()) === 1, 'the type dialog did not open')
    await clickXPath(button('淘天店', "//div[contains(@class,'el-dialog')][.//span[normalize-space(.)='选择登录类型']]"))
    const address = `${sandbox.settings.OAUTH_AUTHORIZE_URL}?response_type=code&`
    await settled(async () => (await messages()).some((text) => text.startsWith(`无法打开浏览器，请复制以下地址到浏览器中打开: ${address}`)),
      `the seller was not told: ${await messages()}`)
    assert.equal(browsed().length, opened)
    await settled(async () => (await visibleOverlays()) === 0, 'the dialog stayed')
    await app.screenshot('accounts-no-browser')

    // A copy is never replaced: names already taken for these seconds make the next one numbered.
    const stamp = (ms) => new Date(ms).toLocaleString('sv').replace(/[-:]/g, '').replace(' ', '-')
    const taken = Array.from({ length: 8 }, (_, i) => `download_config.json.damaged-${stamp(Date.now() + (i - 1) * 1000)}`)
    for (const name of taken) fs.writeFileSync(path.join(DATA_DIR, name), name)
    fs.writeFileSync(CONFIG_FILE, 'third')
    const reply = await app.invoke('plugin:fs|set_aside', { path: 'vyn_data/download_config.json', options: { baseDir: 'AppData' } })
    assert.equal(reply.ok, true, reply.value)
    const moved = JSON.parse(reply.value)
    assert.match(moved, /download_config\.json\.damaged-\d{8}-\d{6}-2$/)
    assert.equal(fs.readFileSync(moved, 'utf8'), 'third')
    for (const name of taken) assert.equal(fs.readFileSync(path.join(DATA_DIR, name), 'utf8'), name)
  } finally {
    fs.renameSync(`${browserEntry}.off`, browserEntry)
  }
})
