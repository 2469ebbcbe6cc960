// The library's small button as its own markup, classes and look, for the cards: a page of 100
// open orders draws a few hundred of them, and the library's button makes a dozen computed values
// and injections for each. A click reaches the listener given to it; class and other attributes
// fall through to the button.
import { h } from 'vue'
import 'element-plus/es/components/button/style/css'

export function SmallButton(props, { slots }) {
  const kind = props.type ? `el-button--${props.type}` : null
  return h('button', { type: 'button', 'aria-disabled': 'false', class: ['el-button', kind, 'el-button--small', { 'is-plain': props.plain }] }, [
    h('span', { class: '' }, slots.default?.()),
  ])
}

SmallButton.props = { type: { type: String, default: '' }, plain: { type: Boolean, default: false } }
