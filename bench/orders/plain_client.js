// The peer: the same order server replies and pictures the page needs, asked for by a plain client
// on one connection, the pictures fetched six at a time as a browser does per host.
import { createRequire } from 'node:module'

const require = createRequire(import.meta.url)
const { orderConnection } = require('../../sandbox/testing/helpers.js')

const PICTURE_CONNECTIONS = 6

async function fetchAll(urls) {
  let next = 0
  const worker = async () => {
    while (next < urls.length) {
      const response = await fetch(urls[next++])
      await response.arrayBuffer()
    }
  }
  await Promise.all(Array.from({ length: PICTURE_CONNECTIONS }, worker))
}

const query = (pageSize) => ({
  page_no: 1, page_size: pageSize, status: '', start_created: '', end_created: '',
  download_img: '', seller_flag: '', custom_tools: '', vyn_text: '', exportmemo: '',
})

// One page: the list, each line's picture list, then (for the page whose cards are opened) the
// item and customisation pictures.
async function onePage(connection, token, pageSize, withPictures) {
  const list = await connection.send({ command: 'GET_TRADES_SOLD_NEW', token, data: query(pageSize) })
  const urls = []
  for (const order of list.data.data.order_list) {
    for (const line of order.orders ?? []) {
      urls.push(line.pic_path)
      let pictures = []
      try {
        pictures = JSON.parse(line.customization).pic ?? []
      } catch {
        continue
      }
      if (pictures.length === 0) continue
      const reply = await connection.send({ command: 'TRADE_IMG_LIST', token, data: { url_list: pictures.map((p) => p.url) } })
      const returned = new Set()
      for (const group of reply.data.data.list) {
        for (const entry of group.order) {
          returned.add(entry.url)
          urls.push(`${entry.url}&preview=true`)
        }
      }
      urls.push(...pictures.map((p) => p.url).filter((url) => !returned.has(url)))
    }
  }
  if (withPictures) await fetchAll([...new Set(urls)])
}

// Seconds for the first page of 15 and then the page of 100, as the page asks for them.
export async function plainClient(port, token) {
  const connection = orderConnection(port)
  try {
    await connection.send({ action: 'connect', timestamp: Date.now() })
    const started = process.hrtime.bigint()
    await onePage(connection, token, 15, false)
    await onePage(connection, token, 100, true)
    return Number(process.hrtime.bigint() - started) / 1e9
  } finally {
    connection.close()
  }
}
