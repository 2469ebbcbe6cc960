import { afterEach, expect, it } from 'vitest'
import { setTransport } from './bridge.js'
import { getCurrent, onOpenUrl, register } from './deepLink.js'
import { APP_EVENT } from './event.js'

afterEach(() => setTransport(null))

it('registers the scheme, reads the first launch links and hands on each list of opened links', async () => {
  const sent = []
  setTransport(async (message) => {
    const call = JSON.parse(message)
    sent.push(call)
    return { 'plugin:event|listen': '7', 'plugin:deep-link|get_current': '["quillora://a?x=1"]' }[call.cmd] ?? 'null'
  })
  await register('quillora')
  await expect(getCurrent()).resolves.toEqual(['quillora://a?x=1'])
  const opened = []
  const unlisten = await onOpenUrl((urls) => opened.push(urls))
  const deliver = (event, payload) => window.dispatchEvent(new CustomEvent(APP_EVENT, { detail: { event, payload } }))
  deliver('deep-link://new-url', ['quillora://b', 'quillora://c'])
  deliver('download-progress', { id: 't' })
  unlisten()
  deliver('deep-link://new-url', ['quillora://late'])
  expect(opened).toEqual([['quillora://b', 'quillora://c']])
  expect(sent.slice(0, 3)).toEqual([
    { cmd: 'plugin:deep-link|register', args: { protocol: 'quillora' } },
    { cmd: 'plugin:deep-link|get_current', args: {} },
    { cmd: 'plugin:event|listen', args: { event: 'deep-link://new-url' } },
  ])
})
