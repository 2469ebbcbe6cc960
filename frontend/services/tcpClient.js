// One call of the native channel per request, and the reading of its reply. Never rejects for a
// failed exchange: every outcome is a result object.
import { invoke } from '../shell/bridge.js'

const DEFAULT_READ_TIMEOUT = 10

// Base64-decoded bytes (one character each) as UTF-8 text; invalid sequences become U+FFFD.
export function binaryStringToText(binary) {
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0))
  return new TextDecoder('utf-8').decode(bytes)
}

const isObject = (value) => typeof value === 'object' && value !== null

function parseObject(text) {
  try {
    const value = JSON.parse(text)
    return isObject(value) ? value : undefined
  } catch {
    return undefined
  }
}

// The reply as an object when it is one, the plain text otherwise, nothing when there is none.
function decodeReply(reply) {
  if (!reply || !reply.response) return undefined
  if (reply.response_type !== 'binary') return parseObject(reply.response) ?? reply.response
  let binary
  try {
    binary = atob(reply.response)
  } catch (error) {
    console.warn('[TCP] 解析二进制数据失败:', error)
    return { rawBase64: reply.response, error: '解析二进制数据失败' }
  }
  return parseObject(binaryStringToText(binary))
}

function failed(error) {
  return { success: false, error, rawData: null, connectionId: null, bytesReceived: 0 }
}

export class TcpClient {
  async request({ host, port, data, command = 'tcp_connect', timeout, connectionId } = {}) {
    if (!host || !port) return failed('缺少必要参数：host、port')
    const text = typeof data === 'string' ? data : JSON.stringify(data)
    try {
      const response = await invoke('tcp_request_command', {
        api: {
          command,
          data: {
            host,
            port,
            request_data: text,
            read_timeout: timeout ? Math.ceil(timeout / 1000) : DEFAULT_READ_TIMEOUT,
            connection_id: connectionId,
          },
        },
      })
      const decoded = decodeReply(response.data)
      const result = {
        success: response.success,
        error: response.error_message ?? null,
        rawData: response,
        connectionId: response.connection_id ?? null,
        bytesReceived: response.data?.response_length ?? 0,
      }
      if (isObject(decoded) && decoded.data !== undefined) result.data = decoded.data
      return result
    } catch (error) {
      // The native side rejects with a plain text that carries no message.
      return failed(error?.message || 'TCP请求失败')
    }
  }

  connect(options) {
    return this.request({ ...options, command: 'tcp_connect' })
  }

  async send(options) {
    if (!options?.connectionId) throw new Error('缺少connectionId参数')
    return this.request({ ...options, command: 'tcp_send' })
  }
}

export const tcpClient = new TcpClient()
