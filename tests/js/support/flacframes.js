'use strict';
// Rewrites the frame headers of FLAC files, native or in Ogg, and mends their checksums, so that a test can make
// a file whose frames tell lies that a decoder still takes.

// A checksum of the given width that shifts the most significant bit out first.
function crc(bytes, width, polynomial) {
  const top = 2 ** (width - 1);
  const mask = 2 ** width - 1;
  let sum = 0;
  for (const byte of bytes) {
    for (let bit = 7; bit >= 0; bit--) {
      const carry = sum >= top !== Boolean((byte >> bit) & 1);
      sum = (sum * 2) % (mask + 1);
      if (carry) sum = (sum ^ polynomial) >>> 0;
    }
  }
  return sum;
}

const crc8 = (bytes) => crc(bytes, 8, 0x07);

// Where the parts of a frame header end, the checksum byte last, read from its first bytes alone.
function headerLayout(frame) {
  const blockCode = frame[2] >> 4;
  const rateCode = frame[2] & 0x0f;
  // The frame number is coded like UTF-8: the leading ones of its first byte count its bytes.
  const numberEnd = 4 + (frame[4] < 0x80 ? 1 : Math.clz32(~(frame[4] << 24)));
  const blockEnd = numberEnd + (blockCode === 6 ? 1 : blockCode === 7 ? 2 : 0);
  const rateEnd = blockEnd + (rateCode === 12 ? 1 : rateCode === 13 || rateCode === 14 ? 2 : 0);
  return { numberEnd, blockEnd, rateCode, checksum: rateEnd };
}

function isFrameStart(bytes, offset) {
  if (bytes[offset] !== 0xff || (bytes[offset + 1] & 0xfe) !== 0xf8 || offset + 24 > bytes.length)
    return false;
  const { checksum } = headerLayout(bytes.subarray(offset));
  return crc8(bytes.subarray(offset, offset + checksum)) === bytes[offset + checksum];
}

// The frame, changed in place, with both of its checksums made to fit its bytes again.
function withChecksums(frame) {
  const { checksum } = headerLayout(frame);
  frame[checksum] = crc8(frame.subarray(0, checksum));
  frame.writeUInt16BE(crc(frame.subarray(0, frame.length - 2), 16, 0x8005), frame.length - 2);
  return frame;
}

// Makes the frame's header state the rate in place of the one that it states now, which takes the same room: a
// number of hertz (code 13) or of tens of hertz (code 14).
function stateRate(frame, hertz) {
  const { blockEnd, rateCode } = headerLayout(frame);
  if (rateCode !== 13 && rateCode !== 14) throw new Error(`the frame states its rate by code ${rateCode}`);
  frame.writeUInt16BE(rateCode === 13 ? hertz : hertz / 10, blockEnd);
  return withChecksums(frame);
}

// The number as FLAC writes frame numbers, in the longer forms of UTF-8.
function codedNumber(value) {
  if (value < 0x80) return Buffer.of(value);
  const tail = [];
  let rest = value;
  while (rest >= 2 ** (6 - tail.length)) {
    tail.unshift(0x80 | (rest % 64));
    rest = Math.floor(rest / 64);
  }
  return Buffer.from([((0xff00 >> (tail.length + 1)) & 0xff) | rest, ...tail]);
}

// A native FLAC file whose sound frame of the index, counted from 0, is numbered as given.
function numberingFrame(bytes, index, number) {
  let start = 4;
  for (let isLast = false; !isLast; start += 4 + bytes.readUIntBE(start + 1, 3)) isLast = bytes[start] & 0x80;
  let end = start + 1;
  for (let frame = 0; frame <= index; frame++) {
    if (frame > 0) start = end++;
    while (end < bytes.length && !isFrameStart(bytes, end)) end++;
  }
  const { numberEnd } = headerLayout(bytes.subarray(start));
  const frame = Buffer.concat([
    bytes.subarray(start, start + 4),
    codedNumber(number),
    bytes.subarray(start + numberEnd, end),
  ]);
  return Buffer.concat([bytes.subarray(0, start), withChecksums(frame), bytes.subarray(end)]);
}

// Hands the packets of a single-stream Ogg file to change(packet, index), which may alter their bytes in place
// but not their length, and answers the file with the changes and every page's checksum mended.
function changingOggPackets(bytes, change) {
  const file = Buffer.from(bytes);
  const pages = [];
  // Each packet as the stretches of the file that hold it, since it may go on from one page to the next.
  const packets = [];
  let pieces = [];
  for (let page = 0; page < file.length;) {
    const segments = file[page + 26];
    let body = page + 27 + segments;
    for (const size of file.subarray(page + 27, page + 27 + segments)) {
      pieces.push([body, body + size]);
      body += size;
      if (size < 255) {
        packets.push(pieces);
        pieces = [];
      }
    }
    pages.push([page, body]);
    page = body;
  }
  packets.forEach((stretches, index) => {
    const packet = Buffer.concat(stretches.map(([from, to]) => file.subarray(from, to)));
    change(packet, index);
    let at = 0;
    for (const [from, to] of stretches) at += packet.copy(file, from, at, at + to - from);
  });
  for (const [from, to] of pages) {
    file.writeUInt32LE(0, from + 22);
    file.writeUInt32LE(crc(file.subarray(from, to), 32, 0x04c11db7), from + 22);
  }
  return file;
}

// Whether an Ogg packet of FLAC is a sound frame, not one of the stream's headers.
const isSoundFrame = (packet) => packet[0] === 0xff && (packet[1] & 0xfe) === 0xf8;

module.exports = { crc, stateRate, numberingFrame, changingOggPackets, isSoundFrame };
