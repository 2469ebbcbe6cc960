// Runs on the desktop of tests/e2e/lib/desktop:  node app_soak.js URL TASKS AT_ONCE
// The application itself, driven from its page: the soak's downloads in checkpoints, the application
// process's memory read between them (its web and network processes apart).
import fs from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { startApp } from '../../tests/e2e/lib/app.js'
import { processTree } from '../shell/tree_memory.js'

const here = path.dirname(fileURLToPath(import.meta.url))
const [url, tasks, atOnce] = [process.argv[2], Number(process.argv[3]), Number(process.argv[4])]
const loop = fs.readFileSync(path.join(here, 'soak_loop.js'), 'utf8')
const dir = path.join(process.env.HOME, 'soak')
fs.mkdirSync(dir, { recursive: true })

function kib(file, field) {
  return Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(fs.readFileSync(file, 'utf8'))[1])
}

function checkpoint(app, done, failed) {
  const status = `/proc/${app.pid}/status`
  const rollup = `/proc/${app.pid}/smaps_rollup`
  const threads = Number(/^Threads:\s+(\d+)/m.exec(fs.readFileSync(status, 'utf8'))[1])
  const fds = fs.readdirSync(`/proc/${app.pid}/fd`).length
  const treePss = processTree(app.pid).reduce((sum, pid) => {
    try {
      return sum + kib(`/proc/${pid}/smaps_rollup`, 'Pss')
    } catch {
      return sum
    }
  }, 0)
  console.log(`tasks=${done} rss_kib=${kib(status, 'VmRSS')} private_dirty_kib=${kib(rollup, 'Private_Dirty')}` +
    ` tree_pss_kib=${treePss} threads=${threads} fds=${fds} failed=${failed}`)
}

const app = await startApp('soak-app')
try {
  await app.session.setTimeouts({ script: 1800000 })
  const run = (count) => app.session.executeAsync(`
    const done = arguments[arguments.length - 1]
    ;(async () => { ${loop} })().then(done, (failure) => done({ error: String(failure) }))`, [url, dir, count, atOnce])
  let done = 0
  let failed = 0
  checkpoint(app, done, failed)
  for (const upTo of [100, ...Array.from({ length: Math.ceil(tasks / 500) }, (_, i) => Math.min(tasks, (i + 1) * 500))]) {
    if (upTo <= done) continue
    const result = await run(upTo - done)
    if (result.error) throw new Error(result.error)
    failed += result.failed
    for (const reason of result.reasons) console.error(`a download ended with ${reason}`)
    done = upTo
    checkpoint(app, done, failed)
  }
} finally {
  await app.stop()
}
