'use strict';
// Opening a Guitar Pro 7 file, against unzipping and parsing its document. Measures the files given as
// arguments, or else a generated song.
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { vld, addonPath, tempFile } = require('../tests/js/support/engine');
const { gpif, STANDARD_TUNING, fretted, gp7 } = require('../tests/js/support/gpif');
const { seconds, report } = require('./support/bench');

const rhythm = { NoteValue: 'Eighth' };
const times = (count, make) => Array.from({ length: count }, (_, i) => make(i));

// Beats and notes carry what Guitar Pro writes for the plainest of them.
function note(string, fret) {
  const Pitch = { Step: 'CDEFGAB'[fret % 7], Accidental: fret % 3 ? '' : '#', Octave: 3 + (string >> 1) };
  const pitches = {
    ConcertPitch: { Pitch },
    TransposedPitch: { Pitch },
    Midi: { Number: 40 + 5 * string + fret },
  };
  return { InstrumentArticulation: 0, ...fretted(string, fret, pitches) };
}

function beat(seed) {
  return {
    rhythm,
    notes: times(1 + (seed % 3), (string) => note(string + (seed % 4), seed % 13)),
    Dynamic: 'MF',
    TransposedPitchStemOrientation: 'Upward',
    ConcertPitchStemOrientation: 'Undefined',
    Properties: { PrimaryPickupVolume: { Float: '0.500000' }, PrimaryPickupTone: { Float: '0.500000' } },
  };
}

function generatedSong() {
  const tracks = times(4, (i) => ({
    Name: `Track ${i}`,
    Staves: { Staff: { Properties: STANDARD_TUNING } },
  }));
  const staffBar = (seed) => ({ voices: [times(8, (i) => beat(seed * 8 + i)), null, null, null] });
  const bars = times(100, (bar) => ({ Time: '4/4', staves: times(4, (track) => staffBar(bar * 4 + track)) }));
  return tempFile('song.gp', gp7(gpif({ tracks, bars })));
}

// The allocator hands the document's memory back after each run. Where page faults are dear, they outweigh the
// libraries' own work, so that is measured too, with the memory kept.
const KEEP_MEMORY = { MALLOC_MMAP_THRESHOLD_: 32 << 20, MALLOC_TRIM_THRESHOLD_: 256 << 20 };
const yardstick = path.join(path.dirname(addonPath), 'bench', 'unzipandparse');

for (const file of process.argv.length > 2 ? process.argv.slice(2) : [generatedSong()]) {
  if (!vld.wsOpenScore(file, '')) throw new Error(`${file} did not open`);
  const open = seconds(() => vld.wsOpenScore(file, ''), 30);
  const ratio = (env) => open / Number(execFileSync(yardstick, [file], { env }));
  report(`Open a Guitar Pro 7 song (${path.basename(file)})`, open * 1000, 'ms');
  report('... against unzipping and parsing its document', ratio({}), 'x', { atMost: 2.5 });
  report('... against the same without its page faults', ratio(KEEP_MEMORY), 'x');
}
