// Download records never carry an account's tokens: not the native task's userinfo, nor a store
// task's, nor a history entry's.
import { TOKEN_FIELDS } from './accountStorage.js'

export function accountWithoutTokens(account) {
  if (!account || typeof account !== 'object') return account
  const rest = { ...account }
  for (const field of TOKEN_FIELDS) delete rest[field]
  return rest
}

export function withoutTokens(record) {
  if (!record?.userinfo || typeof record.userinfo !== 'object') return record
  return { ...record, userinfo: accountWithoutTokens(record.userinfo) }
}
