// The two picture formats the browser tests compare: the engine's 24-bit
// BMP screen shots and the browser's PNG screenshots. Both read into
// {width, height, rgb} with rgb top-down, 3 bytes a pixel.
'use strict';
const zlib = require('zlib');

function readBmp(buf) {
  if (buf.toString('latin1', 0, 2) !== 'BM') throw new Error('not a BMP file');
  const off = buf.readUInt32LE(10), width = buf.readInt32LE(18), h = buf.readInt32LE(22);
  if (buf.readUInt16LE(28) !== 24) throw new Error('not a 24-bit BMP');
  const height = Math.abs(h), stride = (width * 3 + 3) & ~3;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    const src = off + (h > 0 ? height - 1 - y : y) * stride;
    for (let x = 0; x < width; x++) {
      rgb[(y * width + x) * 3] = buf[src + x * 3 + 2];
      rgb[(y * width + x) * 3 + 1] = buf[src + x * 3 + 1];
      rgb[(y * width + x) * 3 + 2] = buf[src + x * 3];
    }
  }
  return { width, height, rgb };
}

// 8-bit RGB or RGBA, not interlaced: what Chromium writes.
function readPng(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG file');
  let at = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (at < buf.length) {
    const len = buf.readUInt32BE(at), kind = buf.toString('latin1', at + 4, at + 8);
    const body = buf.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error('PNG kind not read here');
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    at += 12 + len;
  }
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? out[y * stride + i - bpp] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = i >= bpp && y > 0 ? out[(y - 1) * stride + i - bpp] : 0;
      let v = line[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + i] = v & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; p++) out.copy(rgb, p * 3, p * bpp, p * bpp + 3);
  return { width, height, rgb };
}

// Pixels that differ in the engine's colour depth (5-6-5: the top 5, 6 and
// 5 bits of red, green and blue), so that how a screen widens its 16-bit
// pixels does not count; pixels inside skip ({x0, y0, x1, y1}, ends
// excluded) are not compared. Returns {count, box} (box of the differences).
function diff565(a, b, skip) {
  if (a.width !== b.width || a.height !== b.height)
    return { count: a.width * a.height, box: 'sizes ' + a.width + 'x' + a.height + ' and ' + b.width + 'x' + b.height };
  let count = 0, x0 = 1e9, y0 = 1e9, x1 = -1, y1 = -1;
  const mask = [0xf8, 0xfc, 0xf8];
  for (let p = 0; p < a.width * a.height; p++) {
    const px = p % a.width, py = (p / a.width) | 0;
    if (skip && px >= skip.x0 && px < skip.x1 && py >= skip.y0 && py < skip.y1) continue;
    for (let c = 0; c < 3; c++) {
      if ((a.rgb[p * 3 + c] & mask[c]) !== (b.rgb[p * 3 + c] & mask[c])) {
        const x = p % a.width, y = (p / a.width) | 0;
        count++;
        x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
        break;
      }
    }
  }
  return { count, box: count ? `${x0},${y0}-${x1},${y1}` : '' };
}

module.exports = { readBmp, readPng, diff565 };
