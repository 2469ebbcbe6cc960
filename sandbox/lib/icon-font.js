'use strict';
// A tiny TrueType font of our own for the navigation's icons: a list at
// U+E635 and a download arrow at U+E638, drawn from straight contours.

const UNITS_PER_EM = 1024;
const ASCENT = 896;
const DESCENT = -128;

// Outer contours clockwise, holes counter-clockwise.
const rect = (x0, y0, x1, y1) => [[x0, y0], [x0, y1], [x1, y1], [x1, y0]];
const hole = (x0, y0, x1, y1) => rect(x0, y0, x1, y1).reverse();

const GLYPHS = [
  { name: '.notdef', code: null, contours: [] },
  {
    name: 'order', code: 0xe635, contours: [
      rect(160, -64, 864, 832), hole(240, 16, 784, 752),
      rect(336, 560, 688, 624), rect(336, 400, 688, 464), rect(336, 240, 560, 304),
    ],
  },
  {
    name: 'download', code: 0xe638, contours: [
      [[448, 832], [576, 832], [576, 384], [736, 384], [512, 128], [288, 384], [448, 384]].reverse(),
      rect(128, -64, 896, 32),
    ],
  },
];

const u16 = (v) => { const b = Buffer.alloc(2); b.writeUInt16BE(v & 0xffff); return b; };
const i16 = (v) => { const b = Buffer.alloc(2); b.writeInt16BE(v); return b; };
const u32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32BE(v >>> 0); return b; };
const pad4 = (buf) => Buffer.concat([buf, Buffer.alloc((4 - (buf.length % 4)) % 4)]);

function bounds(contours) {
  const points = contours.flat();
  if (points.length === 0) return [0, 0, 0, 0];
  const xs = points.map(([x]) => x);
  const ys = points.map(([, y]) => y);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
}

// A simple glyph: every point on the curve, coordinates as 16-bit deltas.
function glyphData({ contours }) {
  if (contours.length === 0) return Buffer.alloc(0);
  const ends = [];
  let count = 0;
  for (const contour of contours) {
    count += contour.length;
    ends.push(count - 1);
  }
  const points = contours.flat();
  const deltas = (axis) => points.map((p, i) => p[axis] - (i ? points[i - 1][axis] : 0));
  return pad4(Buffer.concat([
    i16(contours.length), ...bounds(contours).map(i16), ...ends.map(u16), u16(0),
    Buffer.alloc(points.length, 0x01), ...deltas(0).map(i16), ...deltas(1).map(i16),
  ]));
}

function cmapTable() {
  const coded = GLYPHS.map((g, id) => ({ code: g.code, id })).filter((g) => g.code !== null);
  const segments = [...coded.map(({ code, id }) => ({ start: code, end: code, delta: id - code })), { start: 0xffff, end: 0xffff, delta: 1 }];
  const n = segments.length;
  const power = 2 ** Math.floor(Math.log2(n));
  const body = [
    u16(n * 2), u16(power * 2), u16(Math.log2(power)), u16(n * 2 - power * 2),
    ...segments.map((s) => u16(s.end)), u16(0), ...segments.map((s) => u16(s.start)),
    ...segments.map((s) => u16(s.delta)), ...segments.map(() => u16(0)),
  ];
  const length = 6 + body.reduce((sum, b) => sum + b.length, 0);
  const subtable = Buffer.concat([u16(4), u16(length), u16(0), ...body]);
  // Unicode BMP and Windows Unicode BMP both name the one subtable.
  return Buffer.concat([u16(0), u16(2), u16(0), u16(3), u32(20), u16(3), u16(1), u32(20), subtable]);
}

function nameTable() {
  const names = [[1, 'iconfont'], [2, 'Regular'], [3, 'iconfont'], [4, 'iconfont'], [5, 'Version 1.0'], [6, 'iconfont']];
  const strings = names.map(([, text]) => Buffer.from(text, 'utf16le').swap16());
  let offset = 0;
  const records = names.map(([id], i) => {
    const record = Buffer.concat([u16(3), u16(1), u16(0x0409), u16(id), u16(strings[i].length), u16(offset)]);
    offset += strings[i].length;
    return record;
  });
  return Buffer.concat([u16(0), u16(names.length), u16(6 + 12 * names.length), ...records, ...strings]);
}

function os2Table(firstCode, lastCode) {
  return Buffer.concat([
    u16(4), i16(UNITS_PER_EM), u16(400), u16(5), u16(0),
    ...[512, 512, 0, 128, 512, 512, 0, 384, 50, 300].map(i16), i16(0), Buffer.alloc(10),
    u32(0), u32(0), u32(0), u32(0), Buffer.from('QUIL'), u16(0x40), u16(firstCode), u16(lastCode),
    i16(ASCENT), i16(DESCENT), i16(0), u16(ASCENT), u16(-DESCENT), u32(1), u32(0),
    i16(0), i16(0), u16(0), u16(0x20), u16(0),
  ]);
}

function checksum(buf) {
  const padded = pad4(buf);
  let sum = 0;
  for (let i = 0; i < padded.length; i += 4) sum = (sum + padded.readUInt32BE(i)) >>> 0;
  return sum;
}

function buildIconFont() {
  const glyphs = GLYPHS.map(glyphData);
  const offsets = [0];
  for (const g of glyphs) offsets.push(offsets[offsets.length - 1] + g.length);
  const all = bounds(GLYPHS.flatMap((g) => g.contours));
  const codes = GLYPHS.filter((g) => g.code !== null).map((g) => g.code);
  const maxPoints = Math.max(...GLYPHS.map((g) => g.contours.flat().length));
  const maxContours = Math.max(...GLYPHS.map((g) => g.contours.length));
  const n = GLYPHS.length;

  const tables = {
    'OS/2': os2Table(Math.min(...codes), Math.max(...codes)),
    cmap: cmapTable(),
    glyf: Buffer.concat(glyphs),
    head: Buffer.concat([
      u32(0x00010000), u32(0x00010000), u32(0), u32(0x5f0f3cf5), u16(0x000b), u16(UNITS_PER_EM),
      Buffer.alloc(16), ...all.map(i16), u16(0), u16(8), i16(2), i16(1), i16(0),
    ]),
    hhea: Buffer.concat([
      u32(0x00010000), i16(ASCENT), i16(DESCENT), i16(0), u16(UNITS_PER_EM), i16(0), i16(0), i16(all[2]),
      i16(1), i16(0), i16(0), Buffer.alloc(8), i16(0), u16(n),
    ]),
    hmtx: Buffer.concat(GLYPHS.map((g) => Buffer.concat([u16(UNITS_PER_EM), i16(bounds(g.contours)[0])]))),
    loca: Buffer.concat(offsets.map(u32)),
    maxp: Buffer.concat([u32(0x00010000), u16(n), u16(maxPoints), u16(maxContours), u16(0), u16(0), u16(2), Buffer.alloc(18)]),
    name: nameTable(),
    post: Buffer.concat([u32(0x00030000), u32(0), i16(-100), i16(50), Buffer.alloc(20)]),
  };

  const tags = Object.keys(tables).sort();
  const power = 2 ** Math.floor(Math.log2(tags.length));
  const header = Buffer.concat([u32(0x00010000), u16(tags.length), u16(power * 16), u16(Math.log2(power)), u16(tags.length * 16 - power * 16)]);
  let offset = header.length + 16 * tags.length;
  const directory = [];
  const bodies = [];
  let headOffset = 0;
  for (const tag of tags) {
    const table = tables[tag];
    if (tag === 'head') headOffset = offset;
    directory.push(Buffer.concat([Buffer.from(tag, 'latin1'), u32(checksum(table)), u32(offset), u32(table.length)]));
    bodies.push(pad4(table));
    offset += pad4(table).length;
  }
  const font = Buffer.concat([header, ...directory, ...bodies]);
  font.writeUInt32BE((0xb1b0afba - checksum(font)) >>> 0, headOffset + 8);
  return font;
}

// Served at ICON_FONT_URL. Pages of the application's own scheme load it
// cross-origin, which fonts may only do with CORS.
function iconFontRoutes({ settings }) {
  const font = buildIconFont();
  return [{
    method: 'GET', origin: 'ICON_FONT_URL', path: new URL(settings.ICON_FONT_URL).pathname,
    handle: (req, res) => {
      res.writeHead(200, { 'Content-Type': 'font/ttf', 'Content-Length': font.length, 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' });
      res.end(font);
    },
  }];
}

module.exports = { buildIconFont, iconFontRoutes };
