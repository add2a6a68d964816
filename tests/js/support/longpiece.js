'use strict';
// A piece played over and over, as long as a live set or a suite of movements: the bars of a tune repeated in a
// workspace file, and its recording looped sample for sample, so that the true time of every bar is known.
const fs = require('node:fs');
const zlib = require('node:zlib');
const { vld, tempFile } = require('./engine');
const { writeSong } = require('./gpsong');
const { wavFile } = require('./sound');
const { makeTune } = require('./tune');

const WorkspaceMagic = 'VLD     ';
const WorkspaceHeaderSize = 16;
const WavHeaderSize = 44;

function repeatedWorkspace(path, copies) {
  const bytes = fs.readFileSync(path);
  const piece = JSON.parse(zlib.inflateSync(bytes.subarray(WorkspaceHeaderSize)));
  const last = piece.bars.at(-1);
  const ticks = last.posTicks + last.durTicks;
  const repeated = (items) =>
    Array.from({ length: copies }, (_, copy) =>
      items.map((item) => ({ ...item, posTicks: item.posTicks + copy * ticks })),
    ).flat();
  piece.bars = repeated(piece.bars);
  for (const track of piece.tracks) track.patternRefs = repeated(track.patternRefs);
  if (piece.totalTicks) piece.totalTicks *= copies;
  const text = Buffer.from(JSON.stringify(piece));
  const header = Buffer.alloc(WorkspaceHeaderSize);
  header.write(WorkspaceMagic);
  header.writeBigUInt64LE(BigInt(text.length), WorkspaceMagic.length);
  return Buffer.concat([header, zlib.deflateSync(text)]);
}

// Written straight to the file, which may be far larger than the tune.
function writeLoopedWav(path, once, copies) {
  const header = Buffer.from(once.subarray(0, WavHeaderSize));
  const sound = once.subarray(WavHeaderSize);
  header.writeUInt32LE(WavHeaderSize - 8 + copies * sound.length, 4);
  header.writeUInt32LE(copies * sound.length, WavHeaderSize - 4);
  const file = fs.openSync(path, 'w');
  try {
    fs.writeSync(file, header);
    for (let copy = 0; copy < copies; copy++) fs.writeSync(file, sound);
  } finally {
    fs.closeSync(file);
  }
}

// Gives { score, recording, barTimes, minutes }: the score a workspace file, and where each of its bars is heard
// in the recording. Without `withRecording` the recording is left out.
function writeLoopedPiece(name, { minutes, bars = 30, played = 126, rate = 22050, withRecording = true }) {
  const { song, signal, barTime } = makeTune({ bars, tempo: 120, played, rate });
  const frames = Math.round(barTime(bars) * rate);
  const copies = Math.ceil((minutes * 60 * rate) / frames);
  vld.wsOpenScore(writeSong(tempFile(`${name}.gp5`), song), '');
  const once = tempFile(`${name}-once.vld`);
  vld.wsSaveScore(once);
  vld.wsClose();
  const score = tempFile(`${name}.vld`, repeatedWorkspace(once, copies));

  const recording = tempFile(`${name}.wav`);
  if (withRecording) writeLoopedWav(recording, wavFile([signal.subarray(0, frames)], rate), copies);
  const barTimes = Array.from({ length: copies * bars }, (_, bar) => {
    return (Math.floor(bar / bars) * frames) / rate + barTime(bar % bars);
  });
  return { score, recording, barTimes, minutes: (copies * frames) / rate / 60 };
}

module.exports = { writeLoopedPiece };
