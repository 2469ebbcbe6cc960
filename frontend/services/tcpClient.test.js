import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { base64Reply, binaryReply, commandRejects, exchangeFails, installFakeChannel, removeFakeChannel } from './testing/fakeChannel.js'
import { TcpClient, binaryStringToText } from './tcpClient.js'

let channel
const client = new TcpClient()
const utf8 = (text) => new TextEncoder().encode(text)

beforeEach(() => {
  channel = installFakeChannel()
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  removeFakeChannel()
  vi.restoreAllMocks()
})

describe('TcpClient.request', () => {
  it('sends one ApiRequest with the TcpConfig members and the text as it is', async () => {
    await client.request({ host: '127.0.0.1', port: 9000, data: "{'a':1}", connectionId: 'conn-9' })
    await client.send({ host: 'h', port: 1, data: { action: 'ping', timestamp: 5 }, connectionId: 'c' })
    expect(channel.calls).toEqual([
      { command: 'tcp_connect', data: { host: '127.0.0.1', port: 9000, request_data: "{'a':1}", read_timeout: 10, connection_id: 'conn-9' } },
      { command: 'tcp_send', data: { host: 'h', port: 1, request_data: '{"action":"ping","timestamp":5}', read_timeout: 10, connection_id: 'c' } },
    ])
  })

  it.each([
    [1500, 2],
    [10000, 10],
    [3000, 3],
    [1, 1],
    [0, 10],
    [undefined, 10],
  ])('turns a timeout of %s ms into a read_timeout of %s s', async (timeout, seconds) => {
    await client.connect({ host: 'h', port: 1, data: 'x', timeout })
    expect(channel.calls[0].data.read_timeout).toBe(seconds)
  })

  it.each([
    [{ port: 1 }],
    [{ host: 'h' }],
    [{ host: '', port: 1 }],
  ])('answers without calling when host or port is missing: %j', async (options) => {
    await expect(client.request({ ...options, data: 'x' })).resolves.toEqual({
      success: false,
      error: '缺少必要参数：host、port',
      rawData: null,
      connectionId: null,
      bytesReceived: 0,
    })
    expect(channel.calls).toEqual([])
  })

  it.each([
    ['a JSON object with data', { data: { success: true, data: { n: 1 } } }, { success: true, data: { n: 1 } }, 40],
    ['a text that is not JSON', 'pong 订单', undefined, 11],
    ['a JSON object without data', { ok: 1 }, undefined, 8],
    ['a JSON array', [1, 2], undefined, 5],
    ['JSON bytes in Base64', binaryReply(utf8('{"data":{"x":1}}')), { x: 1 }, 16],
    ['bytes that are not UTF-8, inside JSON', binaryReply([...utf8('{"data":"'), 0xff, ...utf8('"}')]), '\uFFFD', 12],
    ['bytes that are not JSON', binaryReply([0xff, 0xfe]), undefined, 2],
  ])('reads %s', async (_, answer, data, bytes) => {
    channel.answer(() => answer)
    const result = await client.connect({ host: 'h', port: 1, data: 'x' })
    expect(result.success).toBe(true)
    expect(result.data).toEqual(data)
    expect('data' in result).toBe(data !== undefined)
    expect(result.bytesReceived).toBe(bytes)
    expect(result.connectionId).toBe('conn-1')
    expect(result.error).toBeNull()
    expect(result.rawData).toEqual(expect.objectContaining({ success: true, connection_id: 'conn-1' }))
  })

  it('keeps Base64 that does not decode, with a warning', async () => {
    channel.answer(() => base64Reply('@@not base64@@', 3))
    const result = await client.connect({ host: 'h', port: 1, data: 'x' })
    expect(result).toEqual(expect.objectContaining({ success: true, bytesReceived: 3 }))
    expect('data' in result).toBe(false)
    expect(console.warn).toHaveBeenCalledWith('[TCP] 解析二进制数据失败:', expect.anything())
  })

  it('answers a failed exchange with the native text and no data', async () => {
    channel.answer(() => exchangeFails('读取响应超时'))
    await expect(client.connect({ host: 'h', port: 1, data: 'x' })).resolves.toEqual({
      success: false,
      error: '读取响应超时',
      rawData: { success: false, error_message: '读取响应超时' },
      connectionId: null,
      bytesReceived: 0,
    })
  })

  it('answers "TCP请求失败" when the command itself is rejected with a plain text', async () => {
    channel.answer(() => commandRejects('解析TCP配置失败: missing field `host`'))
    await expect(client.connect({ host: 'h', port: 1, data: 'x' })).resolves.toEqual({
      success: false,
      error: 'TCP请求失败',
      rawData: null,
      connectionId: null,
      bytesReceived: 0,
    })
  })

  it('send refuses to go without a connection id', async () => {
    await expect(client.send({ host: 'h', port: 1, data: 'x' })).rejects.toThrow('缺少connectionId参数')
    expect(channel.calls).toEqual([])
  })
})

describe('binaryStringToText', () => {
  it('decodes UTF-8 and replaces what is not', () => {
    expect(binaryStringToText('\xe8\xae\xa2\xe5\x8d\x95')).toBe('订单')
    expect(binaryStringToText('a\xffb')).toBe('a\uFFFDb')
  })
})
