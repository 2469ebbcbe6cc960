// Reads the deployment's settings at build time. The passphrase never lives in the repo: it comes
// from the environment, or from a per-machine file that a sandbox build creates once.
import { randomBytes } from 'node:crypto'
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { homedir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))

export function deploymentName() {
  return process.env.QUILLORA_SETTINGS || 'sandbox'
}

// The sandbox's made-up passphrase has a file of its own, so no other deployment ever picks it up.
export function passphraseFile(deployment) {
  const configHome = process.env.XDG_CONFIG_HOME || join(homedir(), '.config')
  return join(configHome, 'quillora', deployment === 'sandbox' ? 'sandbox-token-passphrase' : 'token-passphrase')
}

function tokenPassphrase(deployment) {
  if (process.env.QUILLORA_TOKEN_PASSPHRASE) return process.env.QUILLORA_TOKEN_PASSPHRASE
  const file = passphraseFile(deployment)
  if (existsSync(file)) return readFileSync(file, 'utf8').trim()
  if (deployment !== 'sandbox') {
    throw new Error(`TOKEN_PASSPHRASE missing: set QUILLORA_TOKEN_PASSPHRASE or write ${file}`)
  }
  // Must stay the same across rebuilds, or stored accounts stop opening.
  const made = randomBytes(24).toString('base64')
  mkdirSync(dirname(file), { recursive: true })
  writeFileSync(file, made, { mode: 0o600 })
  return made
}

export function loadSettings() {
  const deployment = deploymentName()
  const file = resolve(here, '../../config/settings', `${deployment}.json`)
  const settings = JSON.parse(readFileSync(file, 'utf8'))
  return { ...settings, TOKEN_PASSPHRASE: tokenPassphrase(deployment) }
}
