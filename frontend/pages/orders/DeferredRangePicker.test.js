import { mount } from '@vue/test-utils'
import { ElDatePicker } from 'element-plus'
import { afterEach, expect, test } from 'vitest'
import { h, nextTick } from 'vue'
import DeferredRangePicker from './DeferredRangePicker.vue'

afterEach(() => {
  document.body.innerHTML = ''
})

const macrotask = () => new Promise((resolve) => setTimeout(resolve))

// What a field looks like: tags, classes, placeholders and icon paths, without the library's ids.
function shape(element) {
  const classes = [...element.classList].filter((name) => name !== 'el-tooltip__trigger').sort()
  return {
    tag: element.tagName,
    classes,
    placeholder: element.getAttribute('placeholder'),
    path: element.getAttribute('d'),
    children: [...element.children].map(shape),
  }
}

const libraryField = () =>
  mount(() => h(ElDatePicker, { type: 'datetimerange', rangeSeparator: '至', startPlaceholder: '开始日期', endPlaceholder: '结束日期' }), {
    attachTo: document.body,
  })

test('until it is reached, the field draws as the library\'s closed range picker and no picker panel is made', () => {
  const library = shape(libraryField().find('.el-date-editor').element)
  document.body.innerHTML = ''
  const deferred = mount(DeferredRangePicker, { attachTo: document.body })
  expect(shape(deferred.element)).toEqual(library)
  expect(deferred.findComponent(ElDatePicker).exists()).toBe(false)
  expect(document.querySelector('.el-picker-panel')).toBeNull()
})

test.each([
  ['a click', (field) => field.trigger('click')],
  ['the focus moving in', (field) => field.find('input').trigger('focusin')],
])('%s makes the picker and opens it with the focus in its first field; a chosen range reaches the page', async (_, reach) => {
  const wrapper = mount(DeferredRangePicker, { attachTo: document.body })
  await reach(wrapper)
  await macrotask()
  const picker = wrapper.findComponent(ElDatePicker)
  expect(picker.exists()).toBe(true)
  expect(wrapper.find('.el-range-input').attributes('aria-expanded')).toBe('true')
  expect(document.activeElement).toBe(wrapper.find('.el-range-input').element)

  const range = [new Date(2026, 11, 1), new Date(2026, 11, 2)]
  // As the library's picker reports a choice.
  const inner = wrapper.findComponent({ name: 'Picker' })
  inner.vm.$emit('update:modelValue', range)
  inner.vm.$emit('change', range)
  await nextTick()
  expect(wrapper.emitted('update:modelValue')).toEqual([[range]])
  expect(wrapper.emitted('change')).toEqual([[range]])
})

test('a range the page already holds shows in the library\'s picker', () => {
  const wrapper = mount(DeferredRangePicker, { props: { modelValue: [new Date(2026, 11, 1), new Date(2026, 11, 2)] }, attachTo: document.body })
  expect(wrapper.findComponent(ElDatePicker).exists()).toBe(true)
})
