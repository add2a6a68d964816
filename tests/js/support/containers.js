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

// An Ogg file of one stream under another serial number, as each stream of a chain has its own.
function withSerial(bytes, serial) {
  const file = Buffer.from(bytes);
  for (let page = 0; page < file.length;) {
    const segments = file[page + 26];
    const end =
      page + 27 + segments + file.subarray(page + 27, page + 27 + segments).reduce((a, b) => a + b, 0);
    file.writeUInt32LE(serial, page + 14);
    file.writeUInt32LE(0, page + 22);
    file.writeUInt32LE(crc(file.subarray(page, end), 32, 0x04c11db7), page + 22);
    page = end;
  }
  return file;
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
    // The meta box states a version and flags before the boxes it holds.
    [start, end] = [at + (name === 'meta' ? 12 : 8), at + bytes.readUInt32BE(at)];
  }
  return found;
}

// The file with the box at holders' last replaced by the bytes given, and the boxes that hold it grown or shrunk
// with it, so that the moov box has to follow the sound, as ffmpeg puts it.
function resized(bytes, holders, at, oldSize, box) {
  const file = Buffer.concat([bytes.subarray(0, at), box, bytes.subarray(at + oldSize)]);
  for (const holder of holders) file.writeUInt32BE(file.readUInt32BE(holder) + box.length - oldSize, holder);
  return file;
}

// An MP4 file whose box at the path is replaced by the bytes given.
function withBox(bytes, path, box) {
  const boxes = mp4Boxes(bytes, path);
  const at = boxes.pop();
  return resized(bytes, boxes, at, bytes.readUInt32BE(at), box);
}

// An MP4 file whose box at the path ends with the bytes given.
function withinBox(bytes, path, box) {
  const boxes = mp4Boxes(bytes, path);
  return resized(bytes, boxes, boxes.at(-1) + bytes.readUInt32BE(boxes.at(-1)), 0, box);
}

// A box of the type around the bodies given.
function mp4Box(type, ...bodies) {
  const body = Buffer.concat(bodies);
  const header = Buffer.alloc(8);
  header.writeUInt32BE(8 + body.length);
  header.write(type, 4, 'latin1');
  return Buffer.concat([header, body]);
}

// A full box: a version and flags of 0 before the 32-bit numbers given.
const mp4FullBox = (type, ...numbers) => {
  const body = Buffer.alloc(4 + 4 * numbers.length);
  numbers.forEach((number, index) => body.writeUInt32BE(number, 4 + 4 * index));
  return mp4Box(type, body);
};

// An MP4 file whose first track's time table holds these entries, each [samples, duration], in place of its own.
const withTimeTable = (bytes, entries) =>
  withBox(
    bytes,
    ['moov', 'trak', 'mdia', 'minf', 'stbl', 'stts'],
    mp4FullBox('stts', entries.length, ...entries.flat()),
  );

// The samples and durations of an MP4 file's first time table.
function timeTable(bytes) {
  const table = mp4Boxes(bytes, ['moov', 'trak', 'mdia', 'minf', 'stbl', 'stts']).at(-1);
  return Array.from({ length: bytes.readUInt32BE(table + 12) }, (_, index) => [
    bytes.readUInt32BE(table + 16 + 8 * index),
    bytes.readUInt32BE(table + 20 + 8 * index),
  ]);
}

module.exports = {
  oggPackets,
  oggFile,
  withSerial,
  mp4Boxes,
  withBox,
  withinBox,
  mp4Box,
  mp4FullBox,
  withTimeTable,
  timeTable,
};
