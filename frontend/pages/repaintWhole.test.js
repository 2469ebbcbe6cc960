import { mount } from '@vue/test-utils'
import { expect, test } from 'vitest'
import { h, nextTick, ref, withDirectives } from 'vue'
import { vRepaintWhole } from './repaintWhole.js'

test('each new value changes the background between two transparent colours; the same value does not', async () => {
  const value = ref(1)
  const other = ref(0)
  const wrapper = mount(() => withDirectives(h('div', { 'data-other': other.value }), [[vRepaintWhole, value.value]]))
  const background = () => wrapper.element.style.backgroundColor
  expect(background()).toBe('')
  const seen = []
  for (const next of [2, 3]) {
    value.value = next
    await nextTick()
    seen.push(background())
  }
  expect(seen).toEqual(['rgba(255, 255, 255, 0)', ''])
  other.value = 1
  await nextTick()
  expect(background()).toBe('')
})
