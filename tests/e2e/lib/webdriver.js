// A plain W3C WebDriver client over fetch: just the commands the suites use.

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'

export class WebDriverError extends Error {
  constructor(method, path, value) {
    super(`${method} ${path}: ${value?.error ?? 'error'}: ${value?.message ?? JSON.stringify(value)}`)
    this.error = value?.error
  }
}

// No command of ours takes this long: a hung driver fails the test instead of the whole run.
const REQUEST_TIMEOUT_MS = 120000

async function request(base, method, path, body, timeoutMs = REQUEST_TIMEOUT_MS) {
  let response, text
  try {
    response = await fetch(base + path, {
      method,
      signal: AbortSignal.timeout(timeoutMs),
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    text = await response.text()
  } catch (failure) {
    if (failure.name === 'TimeoutError') throw new Error(`${method} ${path}: no answer within ${timeoutMs} ms`)
    throw failure
  }
  const value = text ? JSON.parse(text).value : null
  if (!response.ok) throw new WebDriverError(method, path, value)
  return value
}

export async function newSession(base, capabilities, timeoutMs) {
  const value = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } }, timeoutMs)
  return new Session(base, value.sessionId, value.capabilities)
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base
    this.id = id
    this.capabilities = capabilities
  }

  send(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body)
  }

  setTimeouts(timeouts) { return this.send('POST', '/timeouts', timeouts) }
  title() { return this.send('GET', '/title') }
  url() { return this.send('GET', '/url') }
  windowRect() { return this.send('GET', '/window/rect') }
  screenshot() { return this.send('GET', '/screenshot') }
  delete() { return this.send('DELETE', '') }

  // Scripts are function bodies; an async script finishes by calling its last argument.
  execute(script, args = []) { return this.send('POST', '/execute/sync', { script, args }) }
  executeAsync(script, args = []) { return this.send('POST', '/execute/async', { script, args }) }

  async findElement(css) {
    const found = await this.send('POST', '/element', { using: 'css selector', value: css })
    return found[ELEMENT]
  }

  // One pointer click with the given button (0 left, 2 right) in the middle of an element.
  async click(elementId, button = 0) {
    const origin = { [ELEMENT]: elementId }
    await this.send('POST', '/actions', {
      actions: [{
        type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin, x: 0, y: 0 },
          { type: 'pointerDown', button },
          { type: 'pointerUp', button },
        ],
      }],
    })
    await this.send('DELETE', '/actions')
  }
}
