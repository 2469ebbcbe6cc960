// A logical connection to one server under one connection key. Making one opens nothing.
import { settings } from '@/settings.js'
import { tcpSessionManager } from './tcpSessionManager.js'

// The order server's four sessions, by the part of the front end that owns each.
export const CONNECTION_KEYS = Object.freeze({
  orderPage: 'OrderTcp',
  autoDownload: 'autoOrderTcp',
  downloadMarks: 'DownTcp',
  tokenRefresh: 'tokenRefreshService',
})

export class TcpSession {
  constructor({ host, port, connectionKey } = {}) {
    this.config = { host, port, connectionKey }
    this.connectionKey = connectionKey || `${host}:${port}`
  }

  // Resolves to the client's result with `connectionInfo`; rejects when no session can be had.
  send(text, options = {}) {
    return tcpSessionManager.request({
      host: this.config.host,
      port: this.config.port,
      connectionKey: this.connectionKey,
      data: text,
      ...options,
    })
  }
}

export function orderServerSession(connectionKey) {
  return new TcpSession({ host: settings.ORDER_SERVER_HOST, port: settings.ORDER_SERVER_PORT, connectionKey })
}
