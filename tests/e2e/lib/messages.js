// The page's transient messages (an ElMessage lives 3 s), seen as they appear: a watcher installed
// in the page before the action collects the text of every message added from then on, so one that
// comes and goes between two looks of a loaded machine is still seen.
import { waitUntil } from './app.js'

// One observer per page collects every message added after it started; a watcher is the page it
// was made on and the number of texts collected by then.
const INSTALL = `
  if (!window.__messageLog) {
    const log = { page: String(Math.random()), texts: [], counted: new WeakSet() }
    const collect = () => {
      for (const message of document.querySelectorAll('.el-message')) {
        if (log.counted.has(message)) continue
        const text = (message.querySelector('.el-message__content') ?? message).textContent.trim()
        if (text === '') continue
        log.counted.add(message)
        log.texts.push(text)
      }
    }
    for (const message of document.querySelectorAll('.el-message')) log.counted.add(message)
    new MutationObserver(collect).observe(document.body, { childList: true, subtree: true, characterData: true })
    window.__messageLog = log
  }
  return { page: window.__messageLog.page, from: window.__messageLog.texts.length }`

// A page loaded again has lost what the watcher saw: that is said, not read as "no message".
const SEEN = `
  const [page, from] = arguments
  const log = window.__messageLog
  return log?.page === page ? log.texts.slice(from) : null`

// `session` is the WebDriver session of the page. Install before the click, then wait on what it saw.
export async function watchMessages(session) {
  const { page, from } = await session.execute(INSTALL)
  const seen = async () => {
    const texts = await session.execute(SEEN, [page, from])
    if (texts === null) throw new Error('the page was loaded again: its message watcher is gone')
    return texts
  }
  return {
    // Every message text seen since the watcher started, in order.
    seen,
    async wait(text, timeoutMs = 10000) {
      if (!(await waitUntil(async () => (await seen()).includes(text), timeoutMs, 100))) {
        throw new Error(`no message "${text}"; seen: ${JSON.stringify(await seen())}`)
      }
    },
  }
}
