import { afterEach, expect, it } from 'vitest'
import { setTransport } from './bridge.js'
import { openUrl, revealItemInDir } from './opener.js'

afterEach(() => setTransport(null))

it('sends the address or path and passes a refusal on as the plain text', async () => {
  const sent = []
  setTransport(async (message) => {
    const call = JSON.parse(message)
    sent.push(call)
    if (call.args.url === 'file:///etc/passwd') throw new Error('opener.open_url not allowed on this URL')
    return 'null'
  })
  await openUrl('https://shop.example/login')
  await revealItemInDir('/home/seller/Downloads/a.zip')
  await expect(openUrl('file:///etc/passwd')).rejects.toBe('opener.open_url not allowed on this URL')
  expect(sent.slice(0, 2)).toEqual([
    { cmd: 'plugin:opener|open_url', args: { url: 'https://shop.example/login' } },
    { cmd: 'plugin:opener|reveal_item_in_dir', args: { path: '/home/seller/Downloads/a.zip' } },
  ])
})
