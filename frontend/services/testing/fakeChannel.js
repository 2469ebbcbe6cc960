// The native channel as the front end meets it, behind the bridge transport: tcp_request_command
// answers the way the native side does, carrying to a scripted order server the request text of
// each call and back its reply. One connection id per server address.
import { setTransport } from '@/shell/bridge.js'

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0))
const special = Symbol('fake channel answer')

// What the script may answer besides a reply text (a string) or a JSON reply (any other value).
export const exchangeFails = (text) => ({ [special]: 'failure', text })
export const commandRejects = (text) => ({ [special]: 'reject', text })
export const binaryReply = (bytes) => ({ [special]: 'binary', response: btoa(String.fromCharCode(...bytes)), length: bytes.length })
export const base64Reply = (response, length) => ({ [special]: 'binary', response, length })

// `server(requestText, tcpConfig)` answers each exchange; other commands go to `otherCommands`.
export function installFakeChannel(server = () => ({ data: { success: true } }), { otherCommands } = {}) {
  const channel = {
    calls: [],
    ids: new Map(),
    server,
    answer(next) {
      channel.server = next
    },
    // The request texts sent, parsed where they are JSON.
    requests() {
      return channel.calls.map(({ data }) => {
        try {
          return JSON.parse(data.request_data)
        } catch {
          return data.request_data
        }
      })
    },
  }

  const reply = (config, answer) => {
    const addr = `${config.host}:${config.port}`
    if (!channel.ids.has(addr)) channel.ids.set(addr, `conn-${channel.ids.size + 1}`)
    let data
    if (answer?.[special] === 'binary') {
      data = { response: answer.response, response_length: answer.length, response_type: 'binary' }
    } else {
      const text = typeof answer === 'string' ? answer : JSON.stringify(answer)
      data = { response: text, response_length: new TextEncoder().encode(text).length, response_type: 'text' }
    }
    return { success: true, data: { addr, message: 'TCP通信成功', ...data }, connection_id: channel.ids.get(addr) }
  }

  setTransport(async (message) => {
    const { cmd, args } = JSON.parse(message)
    if (cmd !== 'tcp_request_command') {
      if (otherCommands) return otherCommands(message)
      throw `command ${cmd} not found`
    }
    channel.calls.push(args.api)
    await nextTask()
    const config = args.api.data
    const answer = channel.server(config.request_data, config)
    if (answer?.[special] === 'reject') throw answer.text
    if (answer?.[special] === 'failure') return JSON.stringify({ success: false, error_message: answer.text })
    return JSON.stringify(reply(config, answer))
  })
  return channel
}

export function removeFakeChannel() {
  setTransport(null)
}
