// One remembered logical connection per connection key, in memory and in local storage. A record
// remembered from an earlier page life is pinged before it is used again.
import { connectMessage, pingMessage } from './orderProtocol.js'
import { tcpClient } from './tcpClient.js'

const PING_TIMEOUT = 3000

export class TcpSessionManager {
  constructor(client = tcpClient) {
    this.client = client
    this.connections = new Map()
    this.defaultTimeout = 10000
  }

  getStorageKey(key) {
    return `tcp_connection_${key}`
  }

  // Written once, when a session opens: later usage is counted in memory only.
  storeConnection(key, record) {
    try {
      localStorage.setItem(this.getStorageKey(key), JSON.stringify({ ...record, storedAt: Date.now() }))
    } catch (error) {
      console.warn('[TCP] 存储连接到localStorage失败:', error)
    }
  }

  // A value that does not parse counts as absent.
  getStoredConnection(key) {
    try {
      const record = JSON.parse(localStorage.getItem(this.getStorageKey(key)))
      return typeof record === 'object' && record !== null ? record : null
    } catch {
      return null
    }
  }

  removeStoredConnection(key) {
    try {
      localStorage.removeItem(this.getStorageKey(key))
    } catch (error) {
      console.warn('[TCP] 从localStorage移除连接失败:', error)
    }
  }

  cleanupConnection(key) {
    this.connections.delete(key)
    this.removeStoredConnection(key)
  }

  async validateConnection(record) {
    try {
      const result = await this.client.send({
        host: record.host,
        port: record.port,
        connectionId: record.connectionId,
        data: pingMessage(),
        timeout: PING_TIMEOUT,
      })
      return result.success === true
    } catch {
      return false
    }
  }

  async getConnection({ host, port, connectionKey, timeout }) {
    const key = connectionKey || `${host}:${port}`
    const remembered = this.connections.get(key)
    if (remembered) return remembered

    const stored = this.getStoredConnection(key)
    if (stored && (await this.validateConnection(stored))) {
      const { storedAt, ...record } = stored
      this.connections.set(key, record)
      console.log(`[TCP] 使用存储的连接: ${key} (${record.connectionId})`)
      return record
    }

    console.log(`[TCP] 创建新连接: ${key}`)
    const opened = await this.client.connect({ host, port, data: connectMessage(), timeout: timeout || this.defaultTimeout })
    if (opened.success !== true) throw new Error(`连接失败: ${opened.error}`)
    const now = Date.now()
    const record = { connectionId: opened.connectionId, host, port, key, createdAt: now, lastUsed: now, usageCount: 0 }
    this.connections.set(key, record)
    this.storeConnection(key, record)
    return record
  }

  // A failed exchange is returned like any other; only an exception forgets the key's session.
  async request({ host, port, data, connectionKey, timeout }) {
    const key = connectionKey || `${host}:${port}`
    let record = null
    try {
      record = await this.getConnection({ host, port, connectionKey, timeout })
      record.lastUsed = Date.now()
      record.usageCount += 1
      const result = await this.client.send({
        host,
        port,
        connectionId: record.connectionId,
        data,
        timeout: timeout || this.defaultTimeout,
      })
      const { connectionId: id, key: recordKey, usageCount } = record
      return { ...result, connectionInfo: { id, key: recordKey, host: record.host, port: record.port, usageCount } }
    } catch (error) {
      console.error('[TCP] 请求失败:', error)
      if (record) this.cleanupConnection(key)
      throw error
    }
  }
}

export const tcpSessionManager = new TcpSessionManager()
