// Seals and opens token texts through the native cipher, always under the deployment's passphrase.
import { settings } from '../settings.js'
import { invoke } from '../shell/bridge.js'

export class TokenCipherClient {
  static async encrypt(text) {
    const result = await invoke('encrypt_text', { key: settings.TOKEN_PASSPHRASE, plaintext: text })
    if (result?.success) return result.data
    console.error('加密失败:', result?.error)
    throw new Error(result?.error || '加密失败')
  }

  static async decrypt(text) {
    const result = await invoke('decrypt_text', { key: settings.TOKEN_PASSPHRASE, ciphertext: text })
    if (result?.success) return result.data
    console.error('解密失败:', result?.error)
    throw new Error(result?.error || '解密失败')
  }
}
