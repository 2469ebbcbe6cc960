// The order server's sessions: one per part of the front end, all to the configured server.
import { settings } from '../settings.js'
import { TcpSession } from './tcpSession.js'

export const CONNECTION_KEYS = Object.freeze({
  orderPage: 'OrderTcp',
  autoDownload: 'autoOrderTcp',
  downloadMarks: 'DownTcp',
  tokenRefresh: 'tokenRefreshService',
})

export function orderServerSession(connectionKey) {
  return new TcpSession({ host: settings.ORDER_SERVER_HOST, port: settings.ORDER_SERVER_PORT, connectionKey })
}
