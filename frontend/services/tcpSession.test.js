import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { settings } from '@/settings.js'
import { commandRejects, exchangeFails, installFakeChannel, removeFakeChannel } from './testing/fakeChannel.js'
import { CONNECTION_KEYS, orderServerSession } from './orderServerSession.js'
import { TcpSession } from './tcpSession.js'
import { TcpSessionManager, tcpSessionManager } from './tcpSessionManager.js'

let channel
const stored = (key) => JSON.parse(localStorage.getItem(`tcp_connection_${key}`))
const actions = () => channel.requests().map((r) => r.action ?? r)
const storeRecord = (key, record) =>
  localStorage.setItem(`tcp_connection_${key}`, JSON.stringify({ host: 'h', port: 1, key, createdAt: 1, lastUsed: 1, usageCount: 0, storedAt: 2, ...record }))

beforeEach(() => {
  localStorage.clear()
  tcpSessionManager.connections.clear()
  channel = installFakeChannel((text) => (text.includes('ping') || text.includes('connect') ? { data: {} } : { data: { success: true, data: { echo: text } } }))
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  removeFakeChannel()
  vi.restoreAllMocks()
})

describe('TcpSession', () => {
  it('opens a session on its first send, remembers it, and stores it once', async () => {
    const session = new TcpSession({ host: 'h', port: 1, connectionKey: 'OrderTcp' })
    const first = await session.send('req-1')
    expect(first).toEqual(
      expect.objectContaining({
        success: true,
        data: { success: true, data: { echo: 'req-1' } },
        connectionId: 'conn-1',
        connectionInfo: { id: 'conn-1', key: 'OrderTcp', host: 'h', port: 1, usageCount: 1 },
      }),
    )
    expect(channel.calls.map((c) => [c.command, c.data.read_timeout, c.data.connection_id])).toEqual([
      ['tcp_connect', 10, undefined],
      ['tcp_send', 10, 'conn-1'],
    ])
    expect(channel.requests()[0]).toEqual({ action: 'connect', timestamp: expect.any(Number) })
    expect(console.log).toHaveBeenCalledWith('[TCP] 创建新连接: OrderTcp')

    const second = await session.send('req-2', { timeout: 1500 })
    expect(second.connectionInfo.usageCount).toBe(2)
    expect(actions()).toEqual(['connect', 'req-1', 'req-2'])
    expect(channel.calls[2].data.read_timeout).toBe(2)
    // The stored copy keeps the values of the opening.
    expect(stored('OrderTcp')).toEqual({
      connectionId: 'conn-1',
      host: 'h',
      port: 1,
      key: 'OrderTcp',
      createdAt: expect.any(Number),
      lastUsed: expect.any(Number),
      usageCount: 0,
      storedAt: expect.any(Number),
    })
  })

  it('keys a session by host and port when it has no key, and shares a key between sessions', async () => {
    expect(new TcpSession({ host: 'h', port: 1 }).connectionKey).toBe('h:1')
    await new TcpSession({ host: 'h', port: 1, connectionKey: 'DownTcp' }).send('a')
    await new TcpSession({ host: 'h', port: 1, connectionKey: 'DownTcp' }).send('b')
    expect(actions()).toEqual(['connect', 'a', 'b'])
  })

  it('reuses a stored session after a ping that succeeds', async () => {
    storeRecord('OrderTcp', { connectionId: 'old-id' })
    const result = await new TcpSession({ host: 'h', port: 1, connectionKey: 'OrderTcp' }).send('req')
    expect(channel.calls[0]).toEqual({
      command: 'tcp_send',
      data: { host: 'h', port: 1, request_data: expect.stringMatching(/^\{"action":"ping","timestamp":\d+\}$/), read_timeout: 3, connection_id: 'old-id' },
    })
    expect(result.connectionInfo).toEqual({ id: 'old-id', key: 'OrderTcp', host: 'h', port: 1, usageCount: 1 })
    expect(console.log).toHaveBeenCalledWith('[TCP] 使用存储的连接: OrderTcp (old-id)')
    expect(tcpSessionManager.connections.get('OrderTcp')).not.toHaveProperty('storedAt')
  })

  it.each([
    ['a ping that fails', () => storeRecord('OrderTcp', { connectionId: 'old-id' }), true],
    ['a stored value that does not parse', () => localStorage.setItem('tcp_connection_OrderTcp', '{broken'), false],
  ])('opens a new session after %s, replacing the stored one', async (_, prepare, pinged) => {
    prepare()
    channel.answer((text) => (text.includes('ping') ? exchangeFails('读取响应超时') : { data: {} }))
    await new TcpSession({ host: 'h', port: 1, connectionKey: 'OrderTcp' }).send('req')
    expect(actions()).toEqual([...(pinged ? ['ping'] : []), 'connect', 'req'])
    expect(stored('OrderTcp').connectionId).toBe('conn-1')
  })

  it.each([
    [exchangeFails('TCP连接失败: Connection refused'), '连接失败: TCP连接失败: Connection refused'],
    [commandRejects('解析TCP配置失败: missing field `host`'), '连接失败: TCP请求失败'],
  ])('rejects when no session can be opened', async (answer, message) => {
    channel.answer(() => answer)
    await expect(new TcpSession({ host: 'h', port: 1, connectionKey: 'OrderTcp' }).send('req')).rejects.toThrow(message)
    expect(console.error).toHaveBeenCalledWith('[TCP] 请求失败:', expect.any(Error))
    expect(localStorage.getItem('tcp_connection_OrderTcp')).toBeNull()
  })

  it('returns a failed exchange and keeps the session, with no ping next time', async () => {
    const session = new TcpSession({ host: 'h', port: 1, connectionKey: 'OrderTcp' })
    await session.send('first')
    channel.answer(() => exchangeFails('读取响应超时'))
    const failed = await session.send('second')
    expect(failed).toEqual(expect.objectContaining({ success: false, error: '读取响应超时' }))
    expect('data' in failed).toBe(false)
    channel.answer(() => ({ data: { success: true } }))
    await session.send('third')
    expect(actions()).toEqual(['connect', 'first', 'second', 'third'])
    expect(stored('OrderTcp').connectionId).toBe('conn-1')
  })

  it('forgets the session in memory and storage when a request throws', async () => {
    storeRecord('OrderTcp', { connectionId: null })
    const manager = new TcpSessionManager()
    manager.connections.set('OrderTcp', stored('OrderTcp'))
    await expect(manager.request({ host: 'h', port: 1, data: 'x', connectionKey: 'OrderTcp' })).rejects.toThrow('缺少connectionId参数')
    expect(manager.connections.has('OrderTcp')).toBe(false)
    expect(localStorage.getItem('tcp_connection_OrderTcp')).toBeNull()
  })

  it('goes on when local storage refuses to keep the record', async () => {
    vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError')
    })
    const result = await new TcpSession({ host: 'h', port: 1, connectionKey: 'OrderTcp' }).send('req')
    expect(result.success).toBe(true)
    expect(console.warn).toHaveBeenCalledWith('[TCP] 存储连接到localStorage失败:', expect.any(Error))
  })
})

describe('order server sessions', () => {
  it('reach the configured order server under the four keys', () => {
    expect(Object.values(CONNECTION_KEYS)).toEqual(['OrderTcp', 'autoOrderTcp', 'DownTcp', 'tokenRefreshService'])
    const session = orderServerSession(CONNECTION_KEYS.orderPage)
    expect(session.config).toEqual({ host: settings.ORDER_SERVER_HOST, port: settings.ORDER_SERVER_PORT, connectionKey: 'OrderTcp' })
    expect(settings.ORDER_SERVER_PORT).toBe(9000)
  })
})
