import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

const calls = []
const failing = new Set()
const record = (name, value) => async () => {
  calls.push(name)
  await new Promise((resolve) => setTimeout(resolve, 0))
  if (failing.has(name)) throw new Error(`${name} broke`)
  calls.push(`${name} done`)
  return value
}
const stopListening = vi.fn()

vi.mock('./signIn.js', () => ({ registerProtocol: () => record('registerProtocol')() }))
vi.mock('./autoDownloadService.js', () => ({ autoDownloadService: { start: () => record('autoDownload', true)() } }))
vi.mock('../stores/download.js', () => ({
  useDownloadStore: () => {
    calls.push('store')
    if (failing.has('store')) throw new Error('store broke')
    return { name: 'download store' }
  },
}))
vi.mock('./downloadCompletion.js', () => ({ completionListener: (store) => ({ listenerFor: store }) }))
vi.mock('./downloadService.js', () => ({
  DownloadService: { onDownloadProgress: (listener) => record(`listen:${listener.listenerFor.name}`, stopListening)() },
}))
vi.mock('./tokenRefreshService.js', () => ({ getTokenRefreshService: () => ({ init: record('tokenRefresh') }) }))

const { startMainWindowServices } = await import('./serviceStartUp.js')

let logged

beforeEach(() => {
  calls.length = 0
  failing.clear()
  logged = []
  for (const level of ['log', 'error']) {
    vi.spyOn(console, level).mockImplementation((...args) => logged.push([level, ...args.map((a) => (a instanceof Error ? a.message : a))]))
  }
})
// The token refresh runs on after the sequence: let it end inside its own test.
afterEach(async () => {
  await new Promise((resolve) => setTimeout(resolve, 1))
  vi.restoreAllMocks()
})

describe('start sequence of the main window', () => {
  it('starts each service after the previous one, the token refresh last and not waited for', async () => {
    const stop = await startMainWindowServices()
    expect(calls).toEqual([
      'registerProtocol', 'registerProtocol done', 'autoDownload', 'autoDownload done', 'store',
      'listen:download store', 'listen:download store done', 'tokenRefresh',
    ])
    expect(logged).toContainEqual(['log', '自动下载启动结果:', true])
    stop()
    expect(stopListening).toHaveBeenCalledOnce()
  })

  it.each([
    ['registerProtocol', '协议注册失败:'],
    ['autoDownload', '自动下载启动失败:'],
    ['listen:download store', '下载监听设置失败:'],
  ])('logs a failing %s and starts the rest', async (name, line) => {
    failing.add(name)
    await startMainWindowServices()
    expect(logged).toContainEqual(['error', line, `${name} broke`])
    expect(calls).toContain('tokenRefresh')
  })

  it('reports a failed automatic start as false, and without a store starts no listener', async () => {
    failing.add('autoDownload')
    failing.add('store')
    const stop = await startMainWindowServices()
    expect(logged).toContainEqual(['log', '自动下载启动结果:', false])
    expect(logged).toContainEqual(['error', '下载存储加载失败:', 'store broke'])
    expect(calls).toEqual(['registerProtocol', 'registerProtocol done', 'autoDownload', 'store', 'tokenRefresh'])
    expect(() => stop()).not.toThrow()
  })
})
