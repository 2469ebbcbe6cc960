'use strict';
// Sends one file body with Range support, an optional rate limit and the fault
// modes the download tests need:
//   cut           announce the whole body, send half of it, close
//   stall         send half of the body, then nothing until the client leaves
//                 (or `stall_ms`, at most ten minutes)
//   long-length   announce 1,024 bytes more than are sent, close after the body
//   short-length  announce half the body, send all of it, close
//   ignore-range  answer a Range request with 200 and the whole body
//   404, 500      answer that status without a body
const FAULTS = ['cut', 'stall', 'long-length', 'short-length', 'ignore-range', '404', '500'];
const TICK_MS = 100;
const MAX_STALL_MS = 600000;

// The one byte range asked for, {unsatisfiable}, or null to send the whole body
// (no header, a malformed one, or several ranges).
function readRange(header, size) {
  const match = /^bytes=(\d*)-(\d*)$/.exec((header || '').trim());
  if (!match || (match[1] === '' && match[2] === '')) return null;
  let start;
  let end;
  if (match[1] === '') {
    const suffix = Number(match[2]);
    if (suffix === 0) return { unsatisfiable: true };
    start = Math.max(0, size - suffix);
    end = size - 1;
  } else {
    start = Number(match[1]);
    end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
    if (match[2] !== '' && Number(match[2]) < start) return null;
  }
  return start >= size ? { unsatisfiable: true } : { start, end };
}

function sendFile(req, res, { body, contentType }, { fault, rate, stallMs }) {
  if (fault === '404' || fault === '500') {
    res.writeHead(Number(fault), { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': 0 });
    return res.end();
  }
  const headers = { 'Content-Type': contentType, 'Accept-Ranges': 'bytes', 'Cache-Control': 'no-store' };
  const range = fault === 'ignore-range' ? null : readRange(req.headers.range, body.length);
  if (range && range.unsatisfiable) {
    res.writeHead(416, { ...headers, 'Content-Range': `bytes */${body.length}`, 'Content-Length': 0 });
    return res.end();
  }
  const part = range ? body.subarray(range.start, range.end + 1) : body;
  let length = part.length;
  if (fault === 'long-length') length += 1024;
  if (fault === 'short-length') length = Math.floor(part.length / 2);
  if (range) headers['Content-Range'] = `bytes ${range.start}-${range.end}/${body.length}`;
  if (['cut', 'long-length', 'short-length'].includes(fault)) headers.Connection = 'close';
  res.writeHead(range ? 206 : 200, { ...headers, 'Content-Length': length });
  if (req.method === 'HEAD') return res.end();

  const sent = fault === 'cut' || fault === 'stall' ? part.subarray(0, Math.floor(part.length / 2)) : part;
  writePaced(res, sent, rate, () => {
    if (fault === 'stall') {
      const timer = setTimeout(() => res.destroy(), Math.min(stallMs ?? MAX_STALL_MS, MAX_STALL_MS));
      res.on('close', () => clearTimeout(timer));
    } else if (fault === 'cut' || fault === 'long-length') {
      // Close the connection after the bytes have gone out, short of the announced length.
      res.socket.end();
    } else {
      res.end();
    }
  });
}

// Writes `data` in tenths of a second at most `rate` bytes a second (all at once
// without a rate), and stops when the client goes away.
function writePaced(res, data, rate, done) {
  if (!rate) {
    res.write(data, () => done());
    return;
  }
  const slice = Math.max(1, Math.floor((rate * TICK_MS) / 1000));
  let offset = 0;
  let timer;
  res.on('close', () => clearTimeout(timer));
  const step = () => {
    if (res.destroyed) return;
    if (offset >= data.length) {
      done();
      return;
    }
    const piece = data.subarray(offset, offset + slice);
    offset += piece.length;
    timer = setTimeout(step, TICK_MS);
    res.write(piece);
  };
  step();
}

module.exports = { sendFile, readRange, FAULTS };
