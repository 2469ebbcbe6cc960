// What the X server and the window manager say about our windows: the ground truth behind the bridge.
import { execFileSync } from 'node:child_process'

function run(tool, args) {
  return execFileSync(tool, args, { encoding: 'utf8', env: { ...process.env, LC_ALL: 'C.UTF-8' } })
}

// Top-level windows the window manager manages, with their title, state atoms and geometry.
export function clientWindows() {
  const list = run('xprop', ['-root', '_NET_CLIENT_LIST']).split('#')[1] ?? ''
  return list.split(',').map((id) => id.trim()).filter(Boolean).map(describe)
}

export function describe(id) {
  const props = run('xprop', ['-id', id, '_NET_WM_NAME', '_NET_WM_STATE', '_NET_WM_WINDOW_TYPE', '_NET_FRAME_EXTENTS'])
  const value = (name) => {
    const line = props.split('\n').find((text) => text.startsWith(`${name}(`)) ?? ''
    return line.includes(' = ') ? line.slice(line.indexOf(' = ') + 3) : ''
  }
  const info = run('xwininfo', ['-id', id])
  const number = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1])
  return {
    id,
    name: JSON.parse(value('_NET_WM_NAME') || '""'),
    state: value('_NET_WM_STATE').split(', ').filter(Boolean),
    type: value('_NET_WM_WINDOW_TYPE'),
    frame: value('_NET_FRAME_EXTENTS'),
    x: number('Absolute upper-left X'),
    y: number('Absolute upper-left Y'),
    width: number('Width'),
    height: number('Height'),
    depth: number('Depth'),
    mapped: /Map State: IsViewable/.test(info),
  }
}

export function clientNamed(name) {
  return clientWindows().find((window) => window.name === name)
}

// The whole screen as the person sees it, composited windows and all.
export function screenshotRoot(file) {
  run('import', ['-window', 'root', file])
  return file
}

// What one window shows, whatever lies over it: under the compositor each window keeps its own
// picture, so the float window above it hides none of it.
export function screenshotWindow({ id }, file) {
  run('import', ['-window', id, file])
  return file
}

// The colour [r, g, b] of each screen point [x, y], read from one capture of the whole screen.
export function screenColours(points) {
  const ppm = execFileSync('import', ['-window', 'root', '-depth', '8', 'ppm:-'], { maxBuffer: 64 * 1024 * 1024 })
  const header = ppm.subarray(0, 64).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/)
  const width = Number(header[1])
  const start = header[0].length
  return points.map(([x, y]) => [...ppm.subarray(start + (y * width + x) * 3, start + (y * width + x) * 3 + 3)])
}

// Asks the window manager to close the window, as its close button does, whatever has the focus.
export function closeThroughWindowManager(id) {
  run('wmctrl', ['-i', '-c', id])
}

export function minimize(id) {
  run('xdotool', ['windowminimize', '--sync', id])
}

// Types the text as key presses to the window that has the focus. For a character the keymap
// lacks, xdotool binds a spare key for that one press and unbinds it at once, and an application
// on a loaded machine may read the keymap only after the unbinding and take another character:
// such characters get spare keys of their own on the desktop's keymap first, and keep them.
export function typeText(text) {
  const keysym = (c) => `U${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`
  const keymap = run('xmodmap', ['-pke']).split('\n')
  const missing = [...new Set(text)].filter((c) => c.codePointAt(0) > 0x7e && !keymap.some((line) => line.split(/\s+/).includes(keysym(c))))
  if (missing.length > 0) {
    const spare = keymap.flatMap((line) => /^keycode\s+(\d+)\s*=\s*$/.exec(line)?.[1] ?? [])
    if (spare.length < missing.length) throw new Error(`no spare keys for ${missing.join('')}`)
    run('xmodmap', missing.flatMap((c, i) => ['-e', `keycode ${spare.at(-1 - i)} = ${keysym(c)}`]))
  }
  run('xdotool', ['type', '--delay', '20', text])
}
