'use strict';
// Container bytes written by hand, for recordings whose packets a tool encoded but whose times tell lies that no
// tool would write: Ogg pages of any times, and MP4 time tables of any entries.
const { crc } = require('./flacframes');

// The packets of a single-stream Ogg file, its headers included.
function oggPackets(bytes) {
  const packets = [];
  let pieces = [];
  for (let page = 0; page < bytes.length;) {
    const segments = bytes[page + 26];
    let body = page + 27 + segments;
    for (const size of bytes.subarray(page + 27, page + 27 + segments)) {
      pieces.push(bytes.subarray(body, body + size));
      body += size;
      if (size < 255) {
        packets.push(Buffer.concat(pieces));
        pieces = [];
      }
    }
    page = body;
  }
  return packets;
}

// One Ogg page of a stream that holds the packets whole, and whose granule position is the time given.
function oggPage(packets, { granule, sequence, first = false, last = false }) {
  const lacing = packets.flatMap((packet) => [
    ...Array(Math.floor(packet.length / 255)).fill(255),
    packet.length % 255,
  ]);
  if (lacing.length > 255) throw new Error(`${lacing.length} segments do not fit a page`);
  const header = Buffer.alloc(27 + lacing.length);
  header.write('OggS');
  header[5] = (first ? 2 : 0) | (last ? 4 : 0);
  header.writeBigInt64LE(BigInt(granule), 6);
  header.writeUInt32LE(1, 14);
  header.writeUInt32LE(sequence, 18);
  header[26] = lacing.length;
  Buffer.from(lacing).copy(header, 27);
  const page = Buffer.concat([header, ...packets]);
  page.writeUInt32LE(crc(page, 32, 0x04c11db7), 22);
  return page;
}

// An Ogg file of the pages, each given as { packets, granule }, of which the first is the stream's start and the
// last its end.
function oggFile(pages) {
  return Buffer.concat(
    pages.map(({ packets, granule }, sequence) =>
      oggPage(packets, { granule, sequence, first: sequence === 0, last: sequence === pages.length - 1 }),
    ),
  );
}

// Where the box of the path lies in an MP4 file, and the boxes that hold it: [offset of each, outermost first].
function mp4Boxes(bytes, path) {
  const found = [];
  let [start, end] = [0, bytes.length];
  for (const name of path) {
    let at = start;
    while (at + 8 <= end && bytes.toString('latin1', at + 4, at + 8) !== name) at += bytes.readUInt32BE(at);
    if (at + 8 > end) throw new Error(`no ${name} box`);
    found.push(at);
    [start, end] = [at + 8, at + bytes.readUInt32BE(at)];
  }
  return found;
}

// An MP4 file whose first track's time table holds these entries, each [samples, duration], in place of its own.
// The boxes that hold the table grow or shrink with it, so the moov box has to follow the sound, as ffmpeg puts it.
function withTimeTable(bytes, entries) {
  const boxes = mp4Boxes(bytes, ['moov', 'trak', 'mdia', 'minf', 'stbl', 'stts']);
  const table = boxes.at(-1);
  const oldSize = bytes.readUInt32BE(table);
  const stts = Buffer.alloc(16 + 8 * entries.length);
  stts.writeUInt32BE(stts.length, 0);
  stts.write('stts', 4);
  stts.writeUInt32BE(entries.length, 12);
  entries.forEach(([samples, duration], index) => {
    stts.writeUInt32BE(samples, 16 + 8 * index);
    stts.writeUInt32BE(duration, 20 + 8 * index);
  });
  const file = Buffer.concat([bytes.subarray(0, table), stts, bytes.subarray(table + oldSize)]);
  for (const box of boxes.slice(0, -1))
    file.writeUInt32BE(file.readUInt32BE(box) + stts.length - oldSize, box);
  return file;
}

// The samples and durations of an MP4 file's first time table.
function timeTable(bytes) {
  const table = mp4Boxes(bytes, ['moov', 'trak', 'mdia', 'minf', 'stbl', 'stts']).at(-1);
  return Array.from({ length: bytes.readUInt32BE(table + 12) }, (_, index) => [
    bytes.readUInt32BE(table + 16 + 8 * index),
    bytes.readUInt32BE(table + 20 + 8 * index),
  ]);
}

module.exports = { oggPackets, oggFile, withTimeTable, timeTable };
