import { expect, it } from 'vitest'
import { sizeText } from './sizeText.js'

it.each([
  [0, '0 B'], [undefined, '0 B'], [null, '0 B'], [512, '512 B'], [1023, '1023 B'], [1024, '1 KB'],
  [1536, '1.5 KB'], [1048576, '1 MB'], [1234567, '1.18 MB'], [1024 ** 3, '1 GB'], [5 * 1024 ** 4, '5120 GB'],
])('%j bytes read %s', (bytes, text) => {
  expect(sizeText(bytes)).toBe(text)
})
