// The navigation's icon font, an outside resource: added to the page's fonts once, on first use.
import { settings } from '@/settings.js'

let loading = null

export function loadIconFont() {
  if (!loading) {
    const face = new FontFace('iconfont', `url(${JSON.stringify(settings.ICON_FONT_URL)}) format("truetype")`)
    document.fonts.add(face)
    loading = face.load().catch((error) => console.warn('图标字体加载失败:', error))
  }
  return loading
}
