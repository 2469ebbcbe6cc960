// Application events. The native side delivers every event to every window as a DOM event;
// listeners here pick theirs by name.
import { invoke } from './bridge.js'

export const APP_EVENT = 'quillora-app-event'

export async function listen(event, handler) {
  const id = await invoke('plugin:event|listen', { event })
  const onEvent = (domEvent) => {
    if (domEvent.detail?.event === event) handler({ event, id, payload: domEvent.detail.payload })
  }
  window.addEventListener(APP_EVENT, onEvent)
  return () => {
    window.removeEventListener(APP_EVENT, onEvent)
    invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {})
  }
}

export function emit(event, payload) {
  return invoke('plugin:event|emit', { event, payload })
}

export function emitTo(target, event, payload) {
  return invoke('plugin:event|emit_to', { target, event, payload })
}
