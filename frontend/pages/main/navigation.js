// The main page's navigation: its record, the page switch and the icon of each entry.
import { settings } from '@/settings.js'

// The pause between leaving a page and showing the next, so the page shown is made anew.
export const PAGE_SWITCH_DELAY_MS = 100

export const NAV_ICONS = Object.freeze({ order: 'icon-dingdanguanli', downloadList: 'icon-dayin' })

export function initialNavInfo() {
  return {
    logo: `${settings.NAV_LOGO_URL}?x-oss-process=image/resize,w_42,h_42`,
    name: 'Quillora',
    menu: [
      { name: '订单管理', key: 'order' },
      { name: '下载列表', key: 'downloadList' },
    ],
    activeNav: 'order',
  }
}

// Clears the active entry at once, so the page shown is destroyed, and sets the chosen one after
// the pause. Answers the timer.
export function switchPage(navInfo, key) {
  navInfo.activeNav = false
  return setTimeout(() => {
    navInfo.activeNav = key
  }, PAGE_SWITCH_DELAY_MS)
}

// The nick of the chosen account as local storage holds it, '' when missing or unreadable.
export function storedSellerNick() {
  try {
    return JSON.parse(localStorage.getItem('currentAccount'))?.nick ?? ''
  } catch {
    return ''
  }
}
