// Memory of a whole process tree: the proportional set size and the private dirty memory of a process
// and all its descendants.
import fs from 'node:fs'

function parentOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8')
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
  } catch {
    return -1
  }
}

export function processTree(root) {
  const children = new Map()
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    const parent = parentOf(entry)
    if (!children.has(parent)) children.set(parent, [])
    children.get(parent).push(Number(entry))
  }
  const tree = [root]
  for (let i = 0; i < tree.length; i++) tree.push(...(children.get(tree[i]) ?? []))
  return tree
}

// Proportional set size and private dirty memory of one process, in KiB; zeros once it is gone.
function memoryKiB(pid) {
  try {
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)[1])
    return { pss: field('Pss'), privateDirty: field('Private_Dirty') }
  } catch {
    return { pss: 0, privateDirty: 0 }
  }
}

function command(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
  } catch {
    return ''
  }
}

// The tree's PSS and private dirty memory in bytes, with its process count and its web processes.
export function treeMemory(root) {
  const tree = processTree(root)
  const each = tree.map(memoryKiB)
  return {
    bytes: each.reduce((sum, m) => sum + m.pss * 1024, 0),
    privateDirtyBytes: each.reduce((sum, m) => sum + m.privateDirty * 1024, 0),
    processes: tree.length,
    webProcesses: tree.filter((pid) => command(pid) === 'WebKitWebProces').length,
  }
}
