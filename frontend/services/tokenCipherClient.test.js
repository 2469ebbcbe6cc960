import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { settings } from '@/settings.js'
import { setTransport } from '@/shell/bridge.js'
import { TokenCipherClient } from './tokenCipherClient.js'

let sent
const answer = (reply) =>
  setTransport(async (message) => {
    sent.push(JSON.parse(message))
    if (typeof reply === 'function') return reply()
    return JSON.stringify(reply)
  })

beforeEach(() => {
  sent = []
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  setTransport(null)
  vi.restoreAllMocks()
})

describe('TokenCipherClient', () => {
  it.each([
    ['encrypt', 'encrypt_text', 'plaintext'],
    ['decrypt', 'decrypt_text', 'ciphertext'],
  ])('%s passes the passphrase setting as key and answers the data', async (operation, cmd, textKey) => {
    expect(settings.TOKEN_PASSPHRASE).toBeTruthy()
    answer({ success: true, data: 'result', error: null })
    await expect(TokenCipherClient[operation]('text')).resolves.toBe('result')
    expect(sent).toEqual([{ cmd, args: { key: settings.TOKEN_PASSPHRASE, [textKey]: 'text' } }])
  })

  it.each([
    ['encrypt', { success: false, data: '', error: '加密失败: bad' }, '加密失败: bad', '加密失败:'],
    ['encrypt', { success: false, data: '', error: null }, '加密失败', '加密失败:'],
    ['decrypt', { success: false, data: '', error: '无效的密文：数据太短' }, '无效的密文：数据太短', '解密失败:'],
    ['decrypt', { success: false, data: '', error: null }, '解密失败', '解密失败:'],
  ])('%s rejects a failed result %j with an error whose message is %j', async (operation, result, message, logged) => {
    answer(result)
    const failure = await TokenCipherClient[operation]('text').catch((e) => e)
    expect(failure).toBeInstanceOf(Error)
    expect(failure.message).toBe(message)
    expect(console.error).toHaveBeenCalledWith(logged, result.error)
  })

  it.each(['encrypt', 'decrypt'])('%s passes a failed native call on unchanged', async (operation) => {
    answer(() => {
      throw 'command refused'
    })
    await expect(TokenCipherClient[operation]('text')).rejects.toBe('command refused')
  })
})
