// What the two namings of a design archive share, the order page's exports and the automatic
// download, so that one order gets one name both ways: the parts a line gives, and the cut.
const NAME_LIMIT = 255
// The file system counts a name's bytes, and Chinese text takes three a character: room is left
// for ".zip" and the "(n)" the native side adds when the name is taken.
const NAME_BYTES = 240
const FORBIDDEN_IN_NAME = /[<>/\\|:*?"]/g

// Text entries that mark the kind of order, not what the buyer wrote.
export const HIDDEN_TEXT_IDS = Object.freeze(['design', 'template'])

export const skuPart = (line) => String(line.sku_properties_name).replace(':', '_')

// "key_content" (no content: "key_"), else the content with its first full-width colon as "_";
// null for an entry with neither.
export function textEntryPart(entry) {
  if (entry?.key) return `${entry.key}_${entry.content ?? ''}`
  if (entry?.content) return String(entry.content).replace('：', '_')
  return null
}

const utf8Bytes = (character) => {
  const point = character.codePointAt(0)
  if (point < 0x80) return 1
  if (point < 0x800) return 2
  return point < 0x10000 ? 3 : 4
}

// At most 255 UTF-16 units and as many bytes as a file name can hold, never through a character:
// half a surrogate pair is no text the native side can take as a file name.
function cut(text) {
  let kept = ''
  let bytes = 0
  for (const character of text) {
    bytes += utf8Bytes(character)
    if (kept.length + character.length > NAME_LIMIT || bytes > NAME_BYTES) break
    kept += character
  }
  return kept
}

// The parts joined with "_", the characters file names may not hold deleted, and cut.
export const finishName = (parts) => cut(parts.join('_').replace(FORBIDDEN_IN_NAME, ''))
