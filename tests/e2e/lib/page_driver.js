// Driving a page the way a seller does: find what is visible by its text, click it with the
// pointer, type into it, and wait for the transient messages.
import { waitUntil } from './app.js'

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'

// The visible elements matching `selector`, inside `within` (a selector) when given, whose text
// (trimmed) is `text` (or contains it, with `partial`).
const FIND = `
  const [selector, text, within, partial] = arguments
  const roots = within ? [...document.querySelectorAll(within)] : [document]
  const seen = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden'
  const matches = (e) => text === null || (partial ? e.textContent.includes(text) : e.textContent.trim() === text)
  return roots.flatMap((root) => [...root.querySelectorAll(selector)]).filter((e) => seen(e) && matches(e))`

export class PageDriver {
  constructor(session) {
    this.session = session
  }

  script(body, args = []) {
    return this.session.execute(body, args)
  }

  findAll(selector, { text = null, within = null, partial = false } = {}) {
    return this.script(FIND, [selector, text, within, partial])
  }

  async find(selector, options = {}, timeoutMs = 10000) {
    let found = null
    await waitUntil(async () => {
      found = (await this.findAll(selector, options))[0] ?? null
      return found !== null
    }, timeoutMs, 100)
    if (!found) throw new Error(`nothing visible matches ${selector} ${JSON.stringify(options)}`)
    return found
  }

  // A real pointer click in the middle of the element, once it is scrolled into view.
  async click(selector, options = {}) {
    const element = await this.find(selector, options)
    await this.script('arguments[0].scrollIntoView({ block: "center" })', [element])
    await this.session.click(element[ELEMENT])
  }

  async type(selector, text, options = {}) {
    const element = await this.find(selector, options)
    await this.script('arguments[0].scrollIntoView({ block: "center" }); arguments[0].focus()', [element])
    await this.session.send('POST', `/element/${element[ELEMENT]}/value`, { text })
  }

  async texts(selector, options = {}) {
    const elements = await this.findAll(selector, options)
    return this.script('return arguments[0].map((e) => e.innerText.trim())', [elements])
  }

  // Resolves once a message with that text is shown; the messages shown so far stay readable.
  async message(text, timeoutMs = 10000) {
    const shown = await waitUntil(async () => (await this.messages()).includes(text), timeoutMs, 100)
    if (!shown) throw new Error(`no message "${text}"; shown: ${JSON.stringify(await this.messages())}`)
  }

  messages() {
    return this.script('return [...document.querySelectorAll(".el-message__content")].map((e) => e.textContent.trim())')
  }

  // Closes every message now shown, so a later wait sees only new ones.
  clearMessages() {
    return this.script('document.querySelectorAll(".el-message").forEach((e) => e.remove())')
  }

  // Waits until no loading overlay is left on the page.
  async settled(timeoutMs = 15000) {
    const done = await waitUntil(async () => (await this.findAll('.el-loading-mask')).length === 0, timeoutMs, 100)
    if (!done) throw new Error('the loading overlay never closed')
  }
}
