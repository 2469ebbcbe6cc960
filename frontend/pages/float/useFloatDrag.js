// Dragging the float window by its header: the window follows the pointer inside the monitors'
// area, a click shortly after a drag is not a click, and the place is saved once the drags stop.
import { onUnmounted, ref } from 'vue'
import { FLOAT_POSITION_KEY } from '@/services/windowHelpers.js'
import { clampPosition, storedPositionText } from './floatPosition.js'

// A click within this time after the release still belongs to the drag.
export const DRAG_SETTLE_MS = 200
// The place is saved this long after the last release.
export const SAVE_DELAY_MS = 500

// `window` is the float window; `bounds()` the area it may cover; `scale()` its scale factor.
export function useFloatDrag({ window: floatWindow, bounds, scale }) {
  const pressing = ref(false)
  const dragging = ref(false)
  const offset = { x: 0, y: 0 }
  let settleTimer = null
  let saveTimer = null

  function onHeaderDown(event) {
    pressing.value = true
    offset.x = event.clientX
    offset.y = event.clientY
  }

  // Moves can overlap: the last to complete decides the place; a failed request leaves it as is.
  async function onPointerMove(event) {
    if (!pressing.value) return
    dragging.value = true
    event.preventDefault()
    event.stopPropagation()
    const target = { x: (event.screenX - offset.x) * scale(), y: (event.screenY - offset.y) * scale() }
    try {
      const area = bounds()
      const size = await floatWindow.outerSize()
      await floatWindow.setPosition(clampPosition(target, area, size))
    } catch {
      // The window stays where it is.
    }
  }

  async function savePosition() {
    let position
    try {
      position = await floatWindow.outerPosition()
    } catch (error) {
      console.error('获取窗口位置失败:', error)
      return
    }
    try {
      const text = storedPositionText(position, Date.now())
      localStorage.setItem(FLOAT_POSITION_KEY, text)
      console.log('位置已保存到本地存储:', text)
    } catch (error) {
      console.error('保存到本地存储失败:', error)
    }
  }

  function onPointerUp() {
    clearTimeout(settleTimer)
    settleTimer = setTimeout(() => {
      dragging.value = false
    }, DRAG_SETTLE_MS)
    if (!pressing.value) return
    pressing.value = false
    console.log('拖拽结束')
    clearTimeout(saveTimer)
    saveTimer = setTimeout(savePosition, SAVE_DELAY_MS)
  }

  function attach() {
    document.addEventListener('mousemove', onPointerMove)
    document.addEventListener('mouseup', onPointerUp)
  }

  onUnmounted(() => {
    document.removeEventListener('mousemove', onPointerMove)
    document.removeEventListener('mouseup', onPointerUp)
    clearTimeout(settleTimer)
    clearTimeout(saveTimer)
  })

  return { pressing, dragging, onHeaderDown, attach }
}
