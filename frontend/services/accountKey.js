// An account's key everywhere in the front end: the nick up to its first ":", "_", the type.
export function accountKey(account) {
  const nick = String(account?.nick ?? '')
  const colon = nick.indexOf(':')
  return `${colon === -1 ? nick : nick.slice(0, colon)}_${account?.type || 'tb'}`
}
