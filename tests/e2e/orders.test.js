// The order page in the real application against the sandbox: the list with its filters, search
// and paging, pictures, packing, the exports through the download dialog with the files arriving,
// the address, memo and refund actions, and buyer texts that look like markup.
//
// The one stand-in: the native folder picker cannot be clicked from here, so the page's call of
// the dialog facility ("plugin:dialog|open") is answered by the test with the folder to use;
// every other call of the page goes to the native side as usual.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import { createRequire } from 'node:module'
import path from 'node:path'
import { after, before, test } from 'node:test'
import { setTimeout as sleep } from 'node:timers/promises'
import { launchApp, startApp, waitUntil } from './lib/app.js'
import { PageDriver } from './lib/page_driver.js'
import { startSandbox } from './lib/sandbox.js'

const require = createRequire(import.meta.url)
const { signInLink } = require('../../sandbox/testing/helpers.js')

const SHOP = '2201000001'
const FLAG_COLORS = ['#9f9f9f', '#FF0020', '#FFF14E', '#00FE52', '#0049E9', '#E700EB']
const exportDir = path.join(process.env.QUILLORA_E2E_TMP ?? '', 'exports')

let sandbox
let app
let page
let shop

const card = (tid) => `.order-card[data-tid="${tid}"]`
const orderAt = (index) => shop.orders[index]
const minutesOld = (order) => (Date.now() - new Date(order.created.replace(/-/g, '/')).getTime()) / 60000

async function cardTids() {
  return page.script('return [...document.querySelectorAll(".order-card")].map((e) => e.dataset.tid)')
}

async function totalShown() {
  return page.script('return document.querySelector(".el-pagination__total")?.textContent.trim()')
}

async function waitFor(check, what, timeoutMs = 15000) {
  if (!(await waitUntil(check, timeoutMs, 100))) throw new Error(`timed out waiting for ${what}`)
}

const pictureLines = (order) => (order?.orders ?? []).filter((line) => {
  try {
    return JSON.parse(line.customization).pic.length > 0
  } catch {
    return false
  }
}).length

// A load is over once the list is drawn and every line's picture list has come back.
async function search(keyword, type = '单号') {
  const asked = sandbox.exchanges('TRADE_IMG_LIST').length
  await page.choose('.keyword-input .el-select', type)
  await page.type('.keyword-input input.el-input__inner', `${keyword}\uE007`)
  await page.settled()
  const lines = (await cardTids()).reduce((n, tid) => n + pictureLines(sandbox.state.findOrder(shop, tid)), 0)
  await waitFor(() => sandbox.exchanges('TRADE_IMG_LIST').length >= asked + lines, 'the picture lists')
  await sleep(300)
}

async function expand(tid) {
  await page.click(`${card(tid)} .expand`)
  await page.find(`${card(tid)} .line-item`)
}

// Answers the page's folder picker with `folder` from now on. The handler's script object is made
// anew once the collector has taken it, without what was set on it: held from window, it stays.
function answerFolderPicker(folder) {
  return page.script(`
    const [folder] = arguments
    const ipc = window.webkit.messageHandlers.ipc
    window.__heldIpc = ipc
    const post = ipc.__native ?? ipc.postMessage.bind(ipc)
    ipc.__native = post
    window.__pickerCalls = []
    ipc.postMessage = (message) => {
      const { cmd, args } = JSON.parse(message)
      if (cmd !== 'plugin:dialog|open') return post(message)
      window.__pickerCalls.push(args)
      return Promise.resolve(JSON.stringify(folder))
    }`, [folder])
}

// The dialog stands still once its opening animation is over; a click during it may miss.
const dialogOpen = async () => {
  await page.find('.el-dialog', { text: '选择下载位置', partial: true })
  await waitFor(() => page.script('return !document.querySelector("[class*=-enter-active]")'), 'the dialog to stand still')
}

const exists = (file) => waitFor(() => fs.existsSync(file) && fs.statSync(file).size > 0, `file ${file}`, 30000)

before(async () => {
  fs.mkdirSync(exportDir, { recursive: true })
  sandbox = await startSandbox({ packDelayMs: 0 })
  shop = sandbox.state.shopBySellerId(SHOP)
  app = await startApp('orders')
  page = new PageDriver(app.session)
  // Signing in as the seller does: the sign-in page's deep link, handed over by a second launch.
  const link = await signInLink(sandbox.settings, SHOP)
  const second = launchApp('orders-deep-link', [link.href])
  await second.end(10000)
  await page.click('.account-card .el-button', { text: '订单管理' })
  await page.find('.order-card', {}, 20000)
  await page.settled()
})

after(async () => {
  await app?.stop()
  await sandbox?.stop()
})

test('the list shows the newest 15 orders of 150 with their totals', async () => {
  assert.deepEqual(await cardTids(), shop.orders.slice(0, 15).map((o) => String(o.tid)))
  assert.equal(await totalShown(), '共 150 条')
  await app.screenshot('orders-list')
})

test('a filter button narrows the list, and a second click unsets it', async () => {
  await page.click('.filter-button', { text: 'Quillora' })
  await page.settled()
  const vyn = shop.orders.filter((o) => o.c2btype === 'vyn')
  assert.equal(await totalShown(), `共 ${vyn.length} 条`)
  assert.deepEqual(await cardTids(), vyn.slice(0, 15).map((o) => String(o.tid)))
  assert.deepEqual(await page.texts('.filter-active'), ['Quillora'])
  await page.click('.filter-button', { text: 'Quillora' })
  await page.settled()
  assert.equal(await totalShown(), '共 150 条')
  assert.deepEqual(await page.texts('.filter-active'), [])
})

test('a search by order number finds that order alone, whatever filter is set', async () => {
  const wanted = orderAt(40)
  await page.click('.filter-button', { text: '已备注' })
  await page.settled()
  await search(String(wanted.tid))
  assert.deepEqual(await cardTids(), [String(wanted.tid)])
  assert.equal(await totalShown(), '共 1 条')
  await page.click('.filter-button', { text: '已备注' })
  await page.settled()
})

test('a search by item id lists the orders holding that item', async () => {
  const item = 680012345605
  await search(String(item), '宝贝id')
  const holding = shop.orders.filter((o) => (o.orders || []).some((l) => l.num_iid === item))
  assert.equal(await totalShown(), `共 ${holding.length} 条`)
  assert.deepEqual(await cardTids(), holding.slice(0, 15).map((o) => String(o.tid)))
  await search('', '单号')
})

test('a new page size starts at page 1; the pager turns pages', async () => {
  await page.choose('.pager .el-select', '30条/页')
  await page.settled()
  assert.deepEqual(await cardTids(), shop.orders.slice(0, 30).map((o) => String(o.tid)))
  await page.click('.pager .el-pager li', { text: '2' })
  await page.settled()
  assert.deepEqual(await cardTids(), shop.orders.slice(30, 60).map((o) => String(o.tid)))
  await page.click('.pager .el-pager li', { text: '1' })
  await page.settled()
})

test('an expanded order shows its customisation pictures, loaded from the image host', async () => {
  const order = orderAt(27)
  await expand(order.tid)
  const pictures = `${card(order.tid)} img.picture`
  await waitFor(async () => {
    const loaded = await page.script(`return [...document.querySelectorAll(arguments[0])].map((i) => i.complete && i.naturalWidth > 0)`, [pictures])
    return loaded.length > 0 && loaded.every(Boolean)
  }, 'the pictures')
  const count = shop.details.get(String(order.tid)).lines.reduce((n, l) => n + l.pictures.length, 0)
  assert.equal(await page.count(pictures), count)
  assert.equal(await page.count(`${card(order.tid)} .spinner`), 0)
  await page.script('document.querySelector(arguments[0]).scrollIntoView({ block: "start" })', [card(order.tid)])
  await app.screenshot('orders-expanded')
})

test('packing a settled unpacked order turns its header to "图片已打包"', async () => {
  const order = shop.orders.find((o) => o.c2btype === 'vyn' && !o.imgzip && minutesOld(o) > 10 && sandbox.state.hasPictures(shop, o))
  await search(String(order.tid))
  // Packing outlasts the first re-read: the card follows the order until it reads packed.
  sandbox.state.packDelayMs = 2500
  try {
    const shown = await page.watchMessages()
    await page.click(`${card(order.tid)} .order-header .el-button`, { text: '打包' })
    await shown.wait('订单正打包中，请稍后刷新页面重新查看')
    await page.settled()
    assert.equal(order.imgzip, false, 'packed before the page read it again')
    await waitFor(async () => (await page.texts(`${card(order.tid)} .order-header`))[0].includes('图片已打包'), '图片已打包')
  } finally {
    sandbox.state.packDelayMs = 0
  }
  assert.equal(order.imgzip, true)
})

test('exporting one order through the download dialog saves its archive and marks it downloaded', async () => {
  const order = orderAt(13)
  const name = `小王_${order.tid}_颜色_红色;尺码L_名字_Tom_祝福语_生日快乐`
  await search(String(order.tid))
  assert.match((await page.texts(`${card(order.tid)} .order-header`))[0], /图片已打包\s*\/\s*未下载/)
  await page.click(`${card(order.tid)} .order-header .el-button`, { text: '导出图片' })
  await dialogOpen()
  assert.deepEqual(await page.texts('.el-dialog .file-box'), [`将下载文件：\n${name}.zip`])
  await app.screenshot('orders-download-dialog')
  await answerFolderPicker(exportDir)
  // On a loaded machine a click on "浏览..." can be lost: click again while the folder has not come.
  const taken = async () => (await page.script('return document.querySelector(".el-dialog input").value')) === exportDir
  for (let attempt = 0; attempt < 3 && !(await taken()); attempt++) {
    await page.click('.el-dialog .el-button', { text: '浏览...' })
    await waitUntil(taken, 5000, 100)
  }
  await waitFor(taken, `the chosen folder (the picker was asked ${await page.script('return window.__pickerCalls.length')} times)`, 0)
  const shown = await page.watchMessages()
  await page.click('.el-dialog .el-button', { text: '下载' })
  await shown.wait('已添加到下载列表')
  await exists(path.join(exportDir, `${name}.zip`))
  await waitFor(async () => /图片已打包\s*\/\s*已下载/.test((await page.texts(`${card(order.tid)} .order-header`))[0]), '已下载')
  assert.equal(order.imgdownload, true)
})

test('an export with a 200-character text arrives under a name the file system takes; a refused mark leaves its card not downloaded', async () => {
  const order = shop.orders.find((o, n) => n > 40 && o.c2btype === 'vyn' && o.imgzip && !o.imgdownload && o.orders?.[0]?.customization)
  const line = order.orders[0]
  const customization = JSON.parse(line.customization)
  customization.text.push({ id: 'long', key: '祝福', content: '福'.repeat(200) })
  line.customization = JSON.stringify(customization)
  assert.equal(sandbox.faults.refuse('DOWNLOAD_ORDER_PIC'), null)
  const refused = sandbox.exchanges('DOWNLOAD_ORDER_PIC').length
  try {
    await search(String(order.tid))
    await page.click(`${card(order.tid)} .order-header .el-button`, { text: '导出图片' })
    await dialogOpen()
    const [listed] = await page.texts('.el-dialog .file-box')
    const fileName = `${listed.split('\n')[1]}`
    assert.ok(fileName.endsWith('.zip') && fileName.includes('福'), fileName)
    assert.ok(Buffer.byteLength(fileName) <= 255, `${Buffer.byteLength(fileName)} bytes`)
    const shown = await page.watchMessages()
    await page.click('.el-dialog .el-button', { text: '下载' })
    await shown.wait('已添加到下载列表')
    await exists(path.join(exportDir, fileName))
    await waitFor(() => sandbox.exchanges('DOWNLOAD_ORDER_PIC').slice(refused).includes('📨 DOWNLOAD_ORDER_PIC -> fail'), 'the refused mark')
    await sleep(500)
    assert.match((await page.texts(`${card(order.tid)} .order-header`))[0], /图片已打包\s*\/\s*未下载/)
    assert.equal(order.imgdownload, false)
    assert.ok(!(await shown.seen()).some((text) => text.includes('打开文件失败')))
  } finally {
    sandbox.faults.clear()
  }
})

test('the ticked orders export only their packed Quillora archives', async () => {
  await search('')
  const [fresh1, fresh2] = [orderAt(0), orderAt(1)]
  const tick = (o) => page.click(`${card(o.tid)} .order-check`)
  await tick(fresh1)
  await tick(fresh2)
  const refused = await page.watchMessages()
  await page.click('.foot-row .el-button', { text: '导出勾选图片' })
  await refused.wait('没有符合条件的订单可导出')
  await page.settled()
  const packed = orderAt(27)
  await tick(packed)
  await page.click('.foot-row .el-button', { text: '导出勾选图片' })
  await dialogOpen()
  const files = await page.texts('.el-dialog .file-box')
  assert.equal(files.length, 1)
  assert.match(files[0], new RegExp(`^将下载文件：\\n.*_${packed.tid}(_|$)`))
  // The dialog opens at the folder chosen last time.
  assert.equal(await page.script('return document.querySelector(".el-dialog input").value'), exportDir)
  const queued = await page.watchMessages()
  await page.click('.el-dialog .el-button', { text: '下载' })
  await queued.wait('已添加到下载列表')
  const fileName = `${files[0].split('\n')[1]}.zip`
  await exists(path.join(exportDir, fileName))
  assert.equal(fs.existsSync(path.join(exportDir, fileName)), true)
})

test('the memo table of the ticked orders is saved and their cards turn "表格已下载"', async () => {
  await search('')
  const ticked = shop.orders.slice(0, 15).filter((o) => o.vyn_text && !o.exportmemo).slice(0, 2)
  for (const order of ticked) await page.click(`${card(order.tid)} .order-check`)
  await page.click('.foot-row .el-button', { text: '导出勾选表格' })
  await dialogOpen()
  const files = await page.texts('.el-dialog .file-box')
  assert.deepEqual(files, [`将下载文件：\n${ticked[0].tid}.xlsx`])
  const shown = await page.watchMessages()
  await page.click('.el-dialog .el-button', { text: '下载' })
  await shown.wait('已添加到下载列表')
  await exists(path.join(exportDir, `${ticked[0].tid}.xlsx`))
  for (const order of ticked) {
    await waitFor(async () => (await page.texts(`${card(order.tid)} .order-header`))[0].includes('表格已下载'), `表格已下载 on ${order.tid}`)
    assert.equal(order.exportmemo, true)
  }
})

test('the address is revealed, copied and hidden again', async () => {
  const order = orderAt(31)
  const { receiver } = shop.details.get(String(order.tid))
  await search(String(order.tid))
  await expand(order.tid)
  const text = () => page.texts(`${card(order.tid)} .receiver-text`)
  const masked = await text()
  assert.match(masked[0], new RegExp(`^${order.receiver_name.replace(/\*/g, '\\*')}`))
  await page.click(`${card(order.tid)} .reveal`)
  await page.settled()
  const revealed = `${receiver.name}  ${receiver.mobile}  ${receiver.city}${receiver.district}${receiver.address_detail}`
  await waitUntil(async () => (await text())[0] === revealed, 10000)
  assert.deepEqual(await text(), [revealed])
  assert.match((await page.texts(`${card(order.tid)} .order-header`))[0], new RegExp(`收货人:\\s*${receiver.name}`))
  // A virtual number: pointing at the receiver shows the tip.
  await page.session.send('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [{ type: 'pointerMove', origin: await page.find(`${card(order.tid)} .receiver-text`), x: 0, y: 0 }] }] })
  await page.find('.virtual-number-tip', { text: '买家使用了虚拟号，该号码在消费者签收后若干天失效', partial: true })
  await page.session.send('DELETE', '/actions')
  const shown = await page.watchMessages()
  await page.click(`${card(order.tid)} .small-button`, { text: '一键复制' })
  await shown.wait('地址已复制到剪贴板')
  await page.click(`${card(order.tid)} .reveal`)
  assert.deepEqual(await text(), masked)
})

test('a memo with a flag is written and shows on the card', async () => {
  const order = orderAt(27)
  await search(String(order.tid))
  await expand(order.tid)
  await page.click(`${card(order.tid)} .el-button`, { text: '订单确认并备注' })
  await page.find('.remark-panel')
  await app.screenshot('orders-memo-dialog')
  await page.click('.remark-panel .flag-choice:nth-child(4)')
  const memo = `e2e 备注 ${Date.now()}`
  await page.type('.remark-panel textarea', memo)
  const shown = await page.watchMessages()
  await page.click('.remark-panel .el-button', { text: '确认' })
  assert.equal(await page.count('.remark-panel'), 0)
  await shown.wait(`单号：${order.tid} 备注成功`)
  await waitFor(async () => (await page.texts(`${card(order.tid)} .memo`))[0] === `：${memo}`.trim() ||
    (await page.texts(`${card(order.tid)} .memo`))[0].endsWith(memo), 'the memo on the card')
  const fill = await page.script(`return document.querySelector(arguments[0]).getAttribute('fill')`, [`${card(order.tid)} .memo .flag-icon path:last-child`])
  assert.equal(fill, FLAG_COLORS[3])
  assert.equal(order.seller_memo, memo)
  assert.equal(order.seller_flag, 3)
})

test('a refund is dismissed once, then agreed to, and the card shows it without a refresh', async () => {
  const order = orderAt(9)
  await search(String(order.tid))
  await expand(order.tid)
  const refundTexts = () => page.texts(`${card(order.tid)} .refund`)
  assert.deepEqual(await refundTexts(), ['买家已经申请退款，等待卖家同意'])
  await page.click(`${card(order.tid)} .el-button`, { text: '问题订单，允许退款' })
  await page.find('.el-message-box', { text: '是否确认同意买家退款?', partial: true })
  const dismissed = await page.watchMessages()
  await page.click('.el-message-box .el-button', { text: '取消' })
  await dismissed.wait('已取消退款')
  assert.equal(order.orders[0].refund_status, 'WAIT_SELLER_AGREE')
  await waitFor(async () => (await page.count('.el-message-box')) === 0, 'the box to close')
  await page.click(`${card(order.tid)} .el-button`, { text: '问题订单，允许退款' })
  await page.find('.el-message-box', { text: '是否确认同意买家退款?', partial: true })
  await waitFor(() => page.script('return !document.querySelector("[class*=-enter-active]")'), 'the box to stand still')
  const agreed = await page.watchMessages()
  await page.click('.el-message-box .el-button', { text: '确定' })
  await agreed.wait('已允许退款')
  assert.equal(order.orders[0].refund_status, 'SUCCESS')
  await waitFor(async () => (await refundTexts())[0] === '退款成功', 'the refund on the card')
})

test('buyer texts holding markup show as the characters they are', async () => {
  const order = orderAt(33)
  await search(String(order.tid))
  await expand(order.tid)
  assert.deepEqual(await page.texts(`${card(order.tid)} .buyer-message`), [`买家留言：${order.buyer_message}`])
  const texts = (await page.texts(`${card(order.tid)} .texts`))[0]
  assert.ok(texts.includes('名字<i>: <script>window.__markupRan=true</script>Tom'), texts)
  assert.equal(await page.script('return window.__markupRan === undefined && !document.querySelector(".buyer-message b, .texts script, .texts i")'), true)
})

test('a tick stays while the picture lists arrive, and goes with a new list', async () => {
  const order = orderAt(4)
  await search('')
  const ticked = () => page.script('return [...document.querySelectorAll(".order-card")].filter((c) => c.querySelector(".order-check.is-checked")).map((c) => c.dataset.tid)')
  const loading = () => page.count(`${card(order.tid)} .shimmer`)
  // The session carries one exchange at a time: each held picture list holds the next one back.
  sandbox.faults.holdReplies('TRADE_IMG_LIST', 4000)
  try {
    await page.type('.keyword-input input.el-input__inner', `${order.tid}\uE007`)
    await page.settled()
    await page.click(`${card(order.tid)} .order-check`)
    await expand(order.tid)
    assert.ok((await loading()) > 0, 'the pictures came before the tick')
    await waitFor(async () => (await loading()) === 0 && (await page.count(`${card(order.tid)} img.picture`)) > 0, 'the pictures', 30000)
    assert.deepEqual(await ticked(), [String(order.tid)])
    assert.equal(await page.count('.foot-row .el-checkbox.is-checked'), 1)
  } finally {
    sandbox.faults.holdReplies('TRADE_IMG_LIST', 0)
  }
  await page.click('.search-button', { text: '查询/刷新' })
  await page.settled()
  await waitFor(async () => (await ticked()).length === 0, 'the tick to go with the new list')
  assert.equal(await page.count('.foot-row .el-checkbox.is-checked'), 0)
})

test('a server that ignores the page size: of 5,000 orders in the reply the page draws the 30 chosen', async () => {
  await search('')
  await page.choose('.pager .el-select', '30条/页')
  await page.settled()
  const listed = shop.orders
  const older = Array.from({ length: 5000 - listed.length }, (_, i) => ({ ...listed[i % listed.length], tid: String(3970000000000000000n + BigInt(i)) }))
  shop.orders = [...listed, ...older]
  sandbox.faults.ignorePageSize = true
  try {
    await page.click('.search-button', { text: '查询/刷新' })
    await page.settled()
    assert.deepEqual(await cardTids(), listed.slice(0, 30).map((o) => String(o.tid)))
    assert.equal(await totalShown(), '共 5000 条')
  } finally {
    shop.orders = listed
    sandbox.faults.ignorePageSize = false
  }
  await page.click('.search-button', { text: '查询/刷新' })
  await page.settled()
  assert.equal(await totalShown(), '共 150 条')
})

test('with the order server stopped the page says the list did not load, never that the shop is empty', async () => {
  await sandbox.stopOrderServer()
  try {
    const shown = await page.watchMessages()
    // The page is made afresh, so it has never loaded.
    await page.click('.nav_menu_item[data-type="order"]')
    await shown.wait('加载订单列表失败', 30000)
    await page.settled(30000)
    await page.find('.load-failed', { text: '加载订单列表失败', partial: true })
    assert.deepEqual(await page.texts('.order-list .el-empty'), ['加载订单列表失败\n请点击“查询/刷新”重新加载'])
    assert.equal(await page.count('.order-card'), 0)
    assert.equal(await page.count('.el-empty', { text: '暂无订单', partial: true }), 0)
    await app.screenshot('orders-server-stopped')
    // The failure stays on the page once its message has gone.
    await waitFor(async () => (await page.count('.el-message')) === 0, 'the message to fade')
    assert.equal(await page.count('.load-failed'), 1)
    await app.screenshot('orders-server-stopped-later')
  } finally {
    await sandbox.startOrderServer()
  }
  await page.click('.search-button', { text: '查询/刷新' })
  await page.settled()
  assert.deepEqual(await cardTids(), shop.orders.slice(0, 15).map((o) => String(o.tid)))
  assert.equal(await page.count('.el-empty'), 0)
})
