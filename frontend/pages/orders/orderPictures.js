// Customisation pictures: what the page shows for each, and what a single picture downloads as.
import { settings } from '@/settings.js'

// The image node serves the full pictures on this port, whatever the setting holds.
const IMAGE_NODE_PORT = 7000
const PREVIEW = '&preview=true'

const imageOrigin = () => settings.IMAGE_HOST
const imageNodeOrigin = () => `${settings.IMAGE_NODE_HOST}:${IMAGE_NODE_PORT}`

// Pictures of the image host are shown as its previews.
export const displayUrl = (url) => (String(url).includes(imageOrigin()) ? `${url}${PREVIEW}` : url)

// Only web addresses are ever loaded into the page.
export function isLoadableUrl(url) {
  try {
    const { protocol } = new URL(url)
    return protocol === 'http:' || protocol === 'https:'
  } catch {
    return false
  }
}

export const loadableSrc = (url) => (isLoadableUrl(url) ? url : undefined)

// What the full-size viewer opens for the picture at `index`: the loadable addresses alone, at
// that picture's place among them; nothing when that picture is not loadable itself.
export function viewerOf(urls, index) {
  if (!isLoadableUrl(urls[index])) return null
  const shown = urls.filter(isLoadableUrl)
  return { urls: shown, index: urls.slice(0, index).filter(isLoadableUrl).length }
}

// The reply's entries with display addresses, then the customisation's pictures the reply left
// out, one copy each. A returned entry is matched by the address it came with, the one the
// customisation stores, so a returned picture is never shown twice.
export function mergeCustomImages(returned, pictures) {
  const entries = []
  const shown = new Set()
  for (const group of Array.isArray(returned) ? returned : []) {
    for (const entry of Array.isArray(group?.order) ? group.order : []) {
      shown.add(entry.url)
      entries.push({ ...entry, url: displayUrl(entry.url) })
    }
  }
  for (const picture of pictures) {
    if (!shown.has(picture.url)) entries.push({ url: picture.url, copy: 1 })
  }
  return entries
}

// The full picture's address and file name: "<copies>份_<line>_<position>.<extension>".
export function pictureDownload(shownUrl, index, oid, copy) {
  const url = String(shownUrl).replace(PREVIEW, '').replace(imageOrigin(), imageNodeOrigin())
  const path = url.split('?')[0]
  const extension = path.slice(path.lastIndexOf('.') + 1).toLowerCase()
  return { url, fileName: `${copy}份_${oid}_${index + 1}.${extension}` }
}
