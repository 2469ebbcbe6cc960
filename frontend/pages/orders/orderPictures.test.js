import { describe, expect, test } from 'vitest'
import { settings } from '@/settings.js'
import { displayUrl, isLoadableUrl, mergeCustomImages, pictureDownload, viewerOf } from './orderPictures.js'

const host = settings.IMAGE_HOST
const node = `${settings.IMAGE_NODE_HOST}:7000`

describe('mergeCustomImages', () => {
  test('returned entries first, in order, with display addresses; the pictures left out appended with one copy', () => {
    const a = `${host}/pic/a.png?v=1`
    const b = `${host}/pic/b.png?v=1`
    const c = `${host}/pic/c.png?v=1`
    const returned = [{ order: [{ url: a, copy: 2 }] }, { order: [{ url: c, copy: 3, extra: 'kept' }] }]
    expect(mergeCustomImages(returned, [{ url: a }, { url: b }, { url: c }])).toEqual([
      { url: `${a}&preview=true`, copy: 2 },
      { url: `${c}&preview=true`, copy: 3, extra: 'kept' },
      { url: b, copy: 1 },
    ])
  })

  test('a picture off the image host is matched the same way', () => {
    const other = 'https://elsewhere.example/p.jpg'
    expect(mergeCustomImages([{ order: [{ url: other, copy: 1 }] }], [{ url: other }])).toEqual([{ url: other, copy: 1 }])
  })

  test('an empty or malformed reply keeps every customisation picture', () => {
    expect(mergeCustomImages(undefined, [{ url: 'u1' }, { url: 'u2' }])).toEqual([{ url: 'u1', copy: 1 }, { url: 'u2', copy: 1 }])
    expect(mergeCustomImages([{}, { order: null }], [])).toEqual([])
  })
})

describe('pictures', () => {
  test('only image-host pictures are shown as previews', () => {
    expect(displayUrl(`${host}/pic/a.png?v=1`)).toBe(`${host}/pic/a.png?v=1&preview=true`)
    expect(displayUrl('https://elsewhere.example/a.png')).toBe('https://elsewhere.example/a.png')
  })

  test.each([
    ['http://127.0.0.1/a.png', true],
    ['https://example.com/a.png', true],
    ['javascript:alert(1)', false],
    ['data:image/png;base64,AAAA', false],
    ['file:///etc/passwd', false],
    ['/relative.png', false],
    [undefined, false],
  ])('%s loads: %s', (url, expected) => {
    expect(isLoadableUrl(url)).toBe(expected)
  })

  // The viewer opens what the tiles load, and nothing else, at the clicked picture.
  const web = 'https://img.example/1.png'
  const other = 'http://127.0.0.1:7200/2.png'
  test.each([
    ['web pictures alone', [web, other], 1, { urls: [web, other], index: 1 }],
    ['data: left out before the picture', ['data:image/png;base64,AAAA', web], 1, { urls: [web], index: 0 }],
    ['file:, javascript: and quillora: left out around it', ['file:///etc/passwd', web, 'javascript:alert(1)', 'quillora://localhost/x.png', other], 4, { urls: [web, other], index: 1 }],
    ['a clicked data: picture opens nothing', [web, 'data:image/png;base64,AAAA'], 1, null],
    ['a clicked quillora: picture opens nothing', ['quillora://localhost/index.html'], 0, null],
    ['a clicked relative address opens nothing', ['/pic/a.png', web], 0, null],
  ])('viewer: %s', (_, urls, index, expected) => {
    expect(viewerOf(urls, index)).toEqual(expected)
  })

  test('a picture downloads from the image node as <copies>份_<line>_<position>.<extension>', () => {
    expect(pictureDownload(`${host}/pic/a.PNG?x=1&preview=true`, 1, '99', 3)).toEqual({ url: `${node}/pic/a.PNG?x=1`, fileName: '3份_99_2.png' })
  })
})
