// The one way to the native side: the JSON text of {cmd, args} posted to the "ipc" handler.
// A native failure reaches callers as the plain error string, never as an Error.

function webkitTransport(message) {
  return window.webkit.messageHandlers.ipc.postMessage(message)
}

let transport = webkitTransport

// Tests replace the native side here, and only here.
export function setTransport(next) {
  transport = next ?? webkitTransport
}

function plainText(failure) {
  if (typeof failure === 'string') return failure
  if (failure && typeof failure.message === 'string') return failure.message
  return String(failure)
}

export async function invoke(cmd, args = {}) {
  let reply
  try {
    reply = await transport(JSON.stringify({ cmd, args }))
  } catch (failure) {
    throw plainText(failure)
  }
  return reply === undefined || reply === null || reply === '' ? null : JSON.parse(reply)
}
