'use strict';
const zlib = require('node:zlib');
const { createRandom, seedFromText } = require('./random');

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function encodePng(width, height, rgb, level) {
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    rows[y * (width * 3 + 1)] = 0;
    rgb.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // colour type: RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, { level })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// A checkered picture in colours drawn from `name`, with a little noise. Design
// pictures are written with stored zlib blocks so that the archive methods have
// real work to do (an already compressed PNG would make every method store it).
function renderPicture(name, { size, stored }) {
  const random = createRandom(seedFromText(name));
  const a = [random.int(40, 215), random.int(40, 215), random.int(40, 215)];
  const b = a.map((c) => 255 - c);
  const cell = random.int(4, 16);
  const rgb = Buffer.alloc(size * size * 3);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const colour = ((Math.floor(x / cell) + Math.floor(y / cell)) & 1) ? a : b;
      const noise = random.int(0, 3);
      const at = (y * size + x) * 3;
      rgb[at] = colour[0] ^ noise;
      rgb[at + 1] = colour[1] ^ noise;
      rgb[at + 2] = colour[2];
    }
  }
  return encodePng(size, size, rgb, stored ? 0 : 9);
}

module.exports = { renderPicture };
