'use strict';
const zlib = require('node:zlib');

const STORED = 0;
const DEFLATE = 8;
const ZSTANDARD = 93;
// 2024-01-01 00:00:00 in MS-DOS form: archives do not change from run to run.
const DOS_TIME = 0;
const DOS_DATE = ((2024 - 1980) << 9) | (1 << 5) | 1;

const versionNeeded = { [STORED]: 10, [DEFLATE]: 20, [ZSTANDARD]: 63 };

// entries: {name, data} for files, {name ending in "/"} for folders. Stored and
// Deflate are packed here; for any other method each file brings its `packed` bytes.
function writeZip(entries, { method = DEFLATE } = {}) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const entry of entries) {
    const folder = entry.name.endsWith('/');
    const data = folder ? Buffer.alloc(0) : entry.data;
    const entryMethod = folder ? STORED : method;
    let packed = data;
    if (entryMethod === DEFLATE) packed = zlib.deflateRawSync(data);
    else if (entryMethod !== STORED) packed = entry.packed;
    const name = Buffer.from(entry.name, 'utf8');
    const utf8Flag = /^[\x20-\x7e]*$/.test(entry.name) ? 0 : 0x0800;
    const fields = {
      version: versionNeeded[entryMethod] ?? 20,
      flags: utf8Flag,
      method: entryMethod,
      crc: zlib.crc32(data),
      packedSize: packed.length,
      size: data.length,
    };
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    writeCommon(local, 4, fields);
    local.writeUInt16LE(name.length, 26);
    local.writeUInt16LE(0, 28);
    parts.push(local, name, packed);

    const record = Buffer.alloc(46);
    record.writeUInt32LE(0x02014b50, 0);
    record.writeUInt16LE(20, 4); // made by: MS-DOS attributes
    writeCommon(record, 6, fields);
    record.writeUInt16LE(name.length, 28);
    record.writeUInt32LE(folder ? 0x10 : 0, 38);
    record.writeUInt32LE(offset, 42);
    central.push(record, name);
    offset += local.length + name.length + packed.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, directory, end]);
}

// The fields a local header and a central record share, from "version needed" on.
function writeCommon(buffer, at, f) {
  buffer.writeUInt16LE(f.version, at);
  buffer.writeUInt16LE(f.flags, at + 2);
  buffer.writeUInt16LE(f.method, at + 4);
  buffer.writeUInt16LE(DOS_TIME, at + 6);
  buffer.writeUInt16LE(DOS_DATE, at + 8);
  buffer.writeUInt32LE(f.crc, at + 10);
  buffer.writeUInt32LE(f.packedSize, at + 14);
  buffer.writeUInt32LE(f.size, at + 18);
}

module.exports = { writeZip, STORED, DEFLATE, ZSTANDARD };
