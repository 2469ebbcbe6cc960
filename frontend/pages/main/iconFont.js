// The navigation's icon font, an outside resource: declared in the page once, on first use.
import { settings } from '@/settings.js'

let declared = false

export function loadIconFont() {
  if (declared) return
  declared = true
  const style = document.createElement('style')
  style.textContent = `@font-face { font-family: 'iconfont'; src: url(${JSON.stringify(settings.ICON_FONT_URL)}) format('truetype'); }`
  document.head.append(style)
}
