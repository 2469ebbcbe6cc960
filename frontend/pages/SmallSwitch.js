// The library's small switch as its own markup, classes and look, for the account cards: the page
// draws one per card, and the library's switch sets up a dozen computed values, watchers and
// injections for each. A click on it, or Enter on its box, emits "change" with the flipped value;
// the owner passes the value back in.
import { h } from 'vue'
import 'element-plus/es/components/switch/style/css'

export function SmallSwitch(props, { emit }) {
  const flip = (event) => {
    event.preventDefault()
    emit('change', !props.modelValue)
  }
  const on = props.modelValue
  return h('div', { class: ['el-switch', 'el-switch--small', { 'is-checked': on }], onClick: flip }, [
    h('input', {
      class: 'el-switch__input',
      type: 'checkbox',
      role: 'switch',
      'aria-checked': String(on),
      'aria-disabled': 'false',
      name: '',
      'true-value': 'true',
      'false-value': 'false',
      checked: on,
      onKeydown: (event) => event.key === 'Enter' && flip(event),
    }),
    h('span', { class: 'el-switch__core' }, [h('div', { class: 'el-switch__action' })]),
  ])
}

SmallSwitch.props = { modelValue: { type: Boolean, default: false } }
SmallSwitch.emits = ['change']
