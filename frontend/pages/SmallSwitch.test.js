import { mount } from '@vue/test-utils'
import { ElSwitch } from 'element-plus'
import { expect, test } from 'vitest'
import { h, ref } from 'vue'
import { SmallSwitch } from './SmallSwitch.js'

// Tags, classes, attributes and the box's state (a property, which the test DOM also shows as an attribute).
const tree = (el) => ({
  tag: el.tagName,
  classes: [...el.classList].sort(),
  attributes: [...el.attributes].filter((a) => !['class', 'checked'].includes(a.name)).map((a) => `${a.name}=${a.value}`).sort(),
  ...(el.tagName === 'INPUT' ? { checked: el.checked } : {}),
  children: [...el.children].map(tree),
})

test.each([true, false])('the small switch at %s draws as the library\'s small switch', (on) => {
  const drawn = (wrapper) => tree(wrapper.find('.el-switch').element)
  expect(drawn(mount(() => h(SmallSwitch, { modelValue: on })))).toEqual(drawn(mount(() => h(ElSwitch, { modelValue: on, size: 'small' }))))
})

test('a click, or Enter on its box, flips the switch through its owner', async () => {
  const on = ref(true)
  const changes = []
  const wrapper = mount(() => h(SmallSwitch, { modelValue: on.value, onChange: (flag) => changes.push((on.value = flag)) }))
  await wrapper.find('.el-switch').trigger('click')
  expect(wrapper.find('.el-switch').classes()).not.toContain('is-checked')
  await wrapper.find('input').trigger('keydown', { key: 'Enter' })
  expect(wrapper.find('.el-switch').classes()).toContain('is-checked')
  expect(changes).toEqual([false, true])
})
