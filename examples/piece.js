'use strict';
// A small tune for guitar and bass, written as a workspace file: a header and the deflated score JSON.
const fs = require('node:fs');
const zlib = require('node:zlib');

const Resolution = 48;

// A bar is its chord, as MIDI keys from the root up, and the four quarter notes of its melody.
const [Am, C, Dm, E, F, G] = [
  [45, 52, 60],
  [48, 55, 64],
  [50, 57, 65],
  [40, 47, 56],
  [41, 48, 57],
  [43, 50, 59],
];
// prettier-ignore
const bars = [
  [Am, [69, 72, 76, 72]], [F, [77, 76, 72, 69]], [C, [67, 72, 76, 79]], [G, [74, 71, 67, 71]],
  [Am, [72, 69, 64, 69]], [Dm, [74, 77, 81, 77]], [E, [76, 74, 71, 68]], [Am, [69, 64, 69, 72]],
  [C, [76, 79, 76, 72]], [G, [71, 74, 79, 74]], [Dm, [77, 74, 69, 74]], [F, [72, 77, 81, 77]],
  [C, [79, 76, 72, 67]], [E, [68, 71, 76, 71]], [F, [69, 72, 77, 72]], [G, [74, 79, 74, 71]],
  [Dm, [69, 74, 77, 74]], [Am, [76, 72, 69, 72]], [E, [71, 68, 64, 68]], [Am, [69, 72, 76, 81]],
];

/**
 * A track of evenly spaced beats, each a list of keys.
 * @param {number} id @param {string} name @param {number} midiPreset @param {number[][]} keysOfBeats
 * @returns {import('..').Track}
 */
function track(id, name, midiPreset, keysOfBeats) {
  const length = bars.length * Resolution;
  const durTicks = length / keysOfBeats.length;
  const beats = keysOfBeats.map((keys, index) => {
    const notes = keys.map((key) => ({ key, acc: '' }));
    return { type: 'chord', staveId: 0, voiceId: 0, posTicks: index * durTicks, durTicks, notes };
  });
  return {
    ...{ id, name, type: 'standard', midiBank: 0, midiPreset },
    staves: [{ id: 0, clefs: [{ type: 'treble', barId: 0 }] }],
    layout: { notation: 'standard' },
    patterns: [{ id: 0, name: 'Tune', beats, durTicks: length }],
    patternRefs: [{ ref: 0, posTicks: 0, durTicks: length, startTicks: 0 }],
  };
}

/** @param {string} file @param {number} bpm */
function writePiece(file, bpm) {
  const melody = bars.flatMap(([, keys]) => keys.map((key) => [key]));
  const picking = bars.flatMap(([chord]) => [0, 1, 2, 1, 0, 1, 2, 1].map((step) => [chord[step]]));
  const bass = bars.flatMap(([[root, fifth]]) => [[root - 12], [fifth - 12]]);
  const json = JSON.stringify({
    version: 1.1,
    resolution: Resolution,
    info: { title: 'Evening Walk' },
    bars: bars.map(() => ({ timeSig: '4/4', bpm })),
    tracks: [track(0, 'Melody', 26, melody), track(1, 'Guitar', 25, picking), track(2, 'Bass', 33, bass)],
    mixer: { tracks: [{}, {}, {}], metronome: { mute: true } },
  });
  const header = Buffer.from('VLD'.padEnd(16));
  header.writeBigUInt64LE(BigInt(Buffer.byteLength(json)), 8);
  fs.writeFileSync(file, Buffer.concat([header, zlib.deflateSync(json)]));
  return file;
}

module.exports = { writePiece };
