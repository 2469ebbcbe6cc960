// A logical connection to one server under one connection key. Making one opens nothing.
import { tcpSessionManager } from './tcpSessionManager.js'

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
