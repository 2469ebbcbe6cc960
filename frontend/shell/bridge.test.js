import { afterEach, describe, expect, it } from 'vitest'
import { invoke, setTransport } from './bridge.js'

afterEach(() => setTransport(null))

describe('invoke', () => {
  it('posts the JSON text of {cmd, args} and parses the reply', async () => {
    const sent = []
    setTransport(async (message) => {
      sent.push(message)
      return JSON.stringify({ id: 'a', progress: 0.5 })
    })
    await expect(invoke('get_download_tasks', { x: 1 })).resolves.toEqual({ id: 'a', progress: 0.5 })
    expect(sent).toEqual(['{"cmd":"get_download_tasks","args":{"x":1}}'])
  })

  it.each([
    ['null', null],
    ['true', true],
    ['"Hello"', 'Hello'],
    ['', null],
    [undefined, null],
  ])('reads the reply %j', async (reply, value) => {
    setTransport(async () => reply)
    await expect(invoke('greet', { name: 'Ann' })).resolves.toEqual(value)
  })

  it.each([
    ['an Error from the webview', new Error('任务不存在')],
    ['a plain string', '任务不存在'],
  ])('rejects with the plain native text for %s', async (_, failure) => {
    setTransport(async () => {
      throw failure
    })
    const rejection = await invoke('start_download', { taskId: 'x' }).catch((e) => e)
    expect(rejection).toBe('任务不存在')
    expect(rejection.message).toBeUndefined()
  })
})
