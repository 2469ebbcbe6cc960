// Driving a page the way a seller does: find what is visible by its text, click it with the
// pointer, type into it, and watch for the transient messages.
import { waitUntil } from './app.js'
import { watchMessages } from './messages.js'

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'

// The visible elements matching `selector`, inside `within` (a selector) when given, whose text
// (trimmed) is `text` (or contains it, with `partial`).
const FIND = `
  const [selector, text, within, partial] = arguments
  const roots = within ? [...document.querySelectorAll(within)] : [document]
  const seen = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden'
  const matches = (e) => text === null || (partial ? e.textContent.includes(text) : e.textContent.trim() === text)
  const found = roots.flatMap((root) => [...root.querySelectorAll(selector)]).filter((e) => seen(e) && matches(e))`
const MOVED_AWAY = 'move target out of bounds'

export class PageDriver {
  constructor(session) {
    this.session = session
  }

  script(body, args = []) {
    return this.session.execute(body, args)
  }

  findAll(selector, { text = null, within = null, partial = false } = {}) {
    return this.script(`${FIND}; return found`, [selector, text, within, partial])
  }

  async find(selector, options = {}, timeoutMs = 10000) {
    let found = null
    await waitUntil(async () => {
      // An element replaced while it is sent back is looked for again.
      found = (await this.findAll(selector, options).catch(() => []))[0] ?? null
      return found !== null
    }, timeoutMs, 100)
    if (!found) throw new Error(`nothing visible matches ${selector} ${JSON.stringify(options)}`)
    return found
  }

  // A real pointer click in the middle of the element, once it is scrolled into view. While the
  // page is still moving (an overlay fading, a list redrawn) the driver may place the element
  // outside the view: then it is found and tried again.
  async click(selector, options = {}) {
    for (let attempt = 1; ; attempt++) {
      const element = await this.find(selector, options)
      await this.script('arguments[0].scrollIntoView({ block: "center" })', [element])
      try {
        await this.session.click(element[ELEMENT])
        return
      } catch (failure) {
        if (attempt === 10 || !String(failure.message).includes(MOVED_AWAY)) throw failure
        await this.session.send('DELETE', '/actions').catch(() => {})
        await new Promise((resolve) => setTimeout(resolve, 200))
      }
    }
  }

  // Picks an option of an Element Plus select: opens it, waits for the list to stand still, clicks
  // the option and waits for the list to close.
  async choose(selectSelector, optionText) {
    const option = ['.el-select-dropdown__item', { text: optionText }]
    for (let attempt = 1; attempt <= 3; attempt++) {
      if ((await this.count(...option)) === 0) await this.click(selectSelector)
      const still = await waitUntil(async () => (await this.count(...option)) === 1 &&
        (await this.count('.el-select-dropdown, .el-popper', { partial: true, text: optionText })) > 0 &&
        (await this.script('return !document.querySelector("[class*=-enter-active], [class*=-leave-active]")')), 3000, 50)
      if (!still) continue
      await this.click(...option)
      if (await waitUntil(async () => (await this.count(...option)) === 0, 3000, 50)) return
    }
    throw new Error(`could not choose "${optionText}" in ${selectSelector}`)
  }

  // Types into the field after emptying it as deleting its text would.
  async type(selector, text, options = {}) {
    const element = await this.find(selector, options)
    await this.script(`const field = arguments[0]
      field.scrollIntoView({ block: 'center' })
      field.focus()
      field.value = ''
      field.dispatchEvent(new Event('input', { bubbles: true }))`, [element])
    await this.session.send('POST', `/element/${element[ELEMENT]}/value`, { text })
  }

  // Counted in the page, so an element that goes away meanwhile is never sent back.
  count(selector, { text = null, within = null, partial = false } = {}) {
    return this.script(`${FIND}; return found.length`, [selector, text, within, partial])
  }

  texts(selector, { text = null, within = null, partial = false } = {}) {
    return this.script(`${FIND}; return found.map((e) => e.innerText.trim())`, [selector, text, within, partial])
  }

  // Started before the action whose message is awaited: see messages.js.
  watchMessages() {
    return watchMessages(this.session)
  }

  // Waits until no loading overlay is left on the page.
  async settled(timeoutMs = 15000) {
    const done = await waitUntil(async () => (await this.count('.el-loading-mask')) === 0, timeoutMs, 100)
    if (!done) throw new Error('the loading overlay never closed')
  }
}
