'use strict';
// Little-endian fields for the binary files that the tests write. A field is a byte, a Buffer, a text (one byte a
// character) or a list of fields; `false` and `undefined` stand for a field that is left out.

function bytes(...fields) {
  const toBuffer = (field) => (typeof field === 'number' ? Buffer.of(field) : Buffer.from(field, 'latin1'));
  const present = fields.flat(Infinity).filter((field) => field !== false && field !== undefined);
  return Buffer.concat(present.map(toBuffer));
}

const int16 = (value) => [value & 0xff, (value >> 8) & 0xff];
const int32 = (value) => [...int16(value), ...int16(value >> 16)];
const float64 = (value) => Buffer.from(Float64Array.of(value).buffer);

// Bytes that a reader has to pass over. They are not zero, so that a reader which loses its place is noticed.
const spare = (count) => Buffer.alloc(count, 0x7b);

module.exports = { bytes, int16, int32, float64, spare };
