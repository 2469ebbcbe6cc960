'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startTestSandbox } = require('../testing/helpers');

let sandbox;
test.before(async () => {
  sandbox = await startTestSandbox();
});
test.after(() => sandbox.stop());

// The glyph index of a code point through the font's format 4 cmap subtable.
function glyphOf(font, code) {
  const tables = font.readUInt16BE(4);
  let cmap = 0;
  for (let i = 0; i < tables; i++) {
    if (font.toString('latin1', 12 + 16 * i, 16 + 16 * i) === 'cmap') cmap = font.readUInt32BE(20 + 16 * i);
  }
  const sub = cmap + font.readUInt32BE(cmap + 8);
  assert.equal(font.readUInt16BE(sub), 4);
  const segments = font.readUInt16BE(sub + 6) / 2;
  const at = (array, i) => sub + 14 + array * (2 * segments) + (array ? 2 : 0) + 2 * i;
  for (let i = 0; i < segments; i++) {
    if (code <= font.readUInt16BE(at(0, i)) && code >= font.readUInt16BE(at(1, i))) {
      return (code + font.readInt16BE(at(2, i))) & 0xffff;
    }
  }
  return 0;
}

test('the icon font is a TrueType font with glyphs at U+E635 and U+E638, loadable cross-origin', async () => {
  const answer = await fetch(sandbox.settings.ICON_FONT_URL);
  assert.equal(answer.status, 200);
  assert.equal(answer.headers.get('content-type'), 'font/ttf');
  assert.equal(answer.headers.get('access-control-allow-origin'), '*');
  const font = Buffer.from(await answer.arrayBuffer());
  assert.equal(font.readUInt32BE(0), 0x00010000);
  const glyphs = [0xe635, 0xe638, 0x41].map((code) => glyphOf(font, code));
  assert.ok(glyphs[0] > 0 && glyphs[1] > 0 && glyphs[0] !== glyphs[1], `glyphs ${glyphs}`);
  assert.equal(glyphs[2], 0, 'only the two icons are mapped');
});
