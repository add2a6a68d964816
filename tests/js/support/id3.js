'use strict';
// ID3v2 tags of version 2.3 or 2.4 written byte by byte, whose frames may be compressed as the format allows, and
// zlib streams that inflate far past their own size.
const zlib = require('node:zlib');

const uint32 = (value) =>
  Buffer.from([value >>> 24, (value >>> 16) & 0xff, (value >>> 8) & 0xff, value & 0xff]);
const synchsafe = (value) =>
  Buffer.from([(value >>> 21) & 0x7f, (value >>> 14) & 0x7f, (value >>> 7) & 0x7f, value & 0x7f]);

// An unsynchronised tag or frame stores FF 00 for each FF that a byte of E0 or more, or 00, follows.
function unsynchronise(bytes) {
  const stored = [];
  bytes.forEach((byte, i) => {
    stored.push(byte);
    if (byte === 0xff && (i + 1 === bytes.length || bytes[i + 1] >= 0xe0 || bytes[i + 1] === 0))
      stored.push(0);
  });
  return Buffer.from(stored);
}

// A frame of version 2.3 or 2.4. A compressed one holds the inflated size that it states (a number, or the four
// bytes themselves), then the zlib stream. Only a frame of 2.4 is unsynchronised on its own.
function frame(id, data, { stream, states = data?.length, version = 3, unsynchronised = false } = {}) {
  const stated = Buffer.isBuffer(states) ? states : (version === 3 ? uint32 : synchsafe)(states);
  const body = stream ? Buffer.concat([stated, stream]) : data;
  const stored = unsynchronised ? unsynchronise(body) : body;
  const [compressed, unsynchronisedFlag] = version === 3 ? [0x80, 0] : [0x09, unsynchronised ? 0x02 : 0];
  const flags = Buffer.from([0, (stream ? compressed : 0) | unsynchronisedFlag]);
  const size = (version === 3 ? uint32 : synchsafe)(stored.length);
  return Buffer.concat([Buffer.from(id, 'latin1'), size, flags, stored]);
}

const compressedFrame = (id, data, options = {}) =>
  frame(id, data, { stream: zlib.deflateSync(data), ...options });

const textData = (text) => Buffer.concat([Buffer.of(0), Buffer.from(text, 'latin1')]);
const textFrame = (id, text, options) => frame(id, textData(text), options);
const pictureData = (picture) => Buffer.concat([Buffer.from('\0image/jpeg\0\x03\0', 'latin1'), picture]);

// A version 2.3 tag unsynchronised is so as a whole.
function tag(frames, { version = 3, unsynchronised = false } = {}) {
  const frameBytes = Buffer.concat(frames);
  const body = unsynchronised && version === 3 ? unsynchronise(frameBytes) : frameBytes;
  const header = Buffer.from([0x49, 0x44, 0x33, version, 0, unsynchronised ? 0x80 : 0]);
  return Buffer.concat([header, synchsafe(body.length), body]);
}

const Modulus = 65521n;

// The zlib checksum of the bytes of start followed by count bytes of fill.
function adler32(start, fill, count) {
  let [a, b] = [1n, 0n];
  for (const byte of start) [a, b] = [(a + BigInt(byte)) % Modulus, (b + a + BigInt(byte)) % Modulus];
  const [n, v] = [BigInt(count), BigInt(fill)];
  [a, b] = [(a + n * v) % Modulus, (b + n * a + (v * n * (n + 1n)) / 2n) % Modulus];
  return uint32(Number((b << 16n) | a));
}

// A zlib stream of start followed by fill up to length. It is made in steps of 16 MiB, each of which begins with a
// byte of its own and then refers back only to bytes of fill, so that one step's bytes serve for all that follow.
function inflatingTo(length, start, fill) {
  const step = 1 << 24;
  const flush = { finishFlush: zlib.constants.Z_SYNC_FLUSH };
  const run = (count) => zlib.deflateRawSync(Buffer.alloc(count, fill), flush);
  const first = Math.min(step, length);
  const full = Math.floor((length - first) / step);
  const rest = length - first - full * step;
  const steps = [
    zlib.deflateRawSync(Buffer.concat([start, Buffer.alloc(first - start.length, fill)]), flush),
    ...Array(full).fill(full > 0 && run(step)),
    ...(rest > 0 ? [run(rest)] : []),
  ];
  const lastBlock = Buffer.of(0x03, 0x00);
  return Buffer.concat([
    Buffer.of(0x78, 0x9c),
    ...steps,
    lastBlock,
    adler32(start, fill, length - start.length),
  ]);
}

module.exports = { tag, frame, compressedFrame, textData, textFrame, pictureData, inflatingTo };
