// What a picture shows while it loads: a spinner over a tile, the library's placeholder under the
// item picture. Opening a page of cards loads some 500 pictures at once, and a reactive mark per
// picture redrew its row or line once for each. Here the mark is a node of the directive's own,
// put in while the picture loads and taken out when it has loaded or failed: nothing is redrawn.

function settle(img) {
  const state = img._loadingMark
  if (!state) return
  img._loadingMark = null
  img.removeEventListener('load', state.settled)
  img.removeEventListener('error', state.settled)
  state.node.remove()
  img.classList.remove(...state.classes)
}

// `mark`: builds the node shown while loading; `classes`: the picture's classes while loading;
// `where`: puts the node into the document. A picture the cache had ready gets no mark.
export function loadingMark({ mark, classes = [], where }) {
  return {
    mounted(img) {
      if (img.complete) return
      const state = { node: mark(), classes, settled: () => settle(img) }
      img._loadingMark = state
      img.classList.add(...classes)
      img.addEventListener('load', state.settled)
      img.addEventListener('error', state.settled)
      where(img, state.node)
    },
    beforeUnmount(img) {
      settle(img)
    },
  }
}

function element(className, child) {
  const node = document.createElement('div')
  node.className = className
  if (child) node.append(child)
  return node
}

// A tile's spinner, the tile's first child, under the copies badge and the buttons.
export const vTileSpinner = loadingMark({
  mark: () => element('spinner'),
  where: (img, node) => img.parentNode.prepend(node),
})

// The library image's placeholder, after the picture, which stays transparent until it has loaded.
export const vImagePlaceholder = loadingMark({
  mark: () => element('el-image__wrapper', element('el-image__placeholder')),
  classes: ['is-loading'],
  where: (img, node) => img.after(node),
})
