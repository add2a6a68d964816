'use strict';
// What a score unrolls to for playback and the sync: its events, its clicks and the matrices that compare it with
// a recording. Each call that a user can make of it takes at most 2 s and 512 MB, at the ceilings too.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { tempFile } = require('./support/engine');
const { assertScoreWithin } = require('./support/bounded');
const { songBytes } = require('./support/gpsong');
const { gp7, repeatedBar } = require('./support/gpif');
const { makeTune } = require('./support/tune');
const { wavFile } = require('./support/sound');

const errorsOf = (report) => report.answers.map(({ error }) => error);
const guitarPro7 = (name, bar) => tempFile(name, gp7(repeatedBar(bar)));

const times = (count, make) => Array.from({ length: count }, (_, index) => make(index));
const longBars = {
  version: '3.00',
  bars: times(300, (index) => (index === 0 ? { timeSig: [127, 1] } : {})),
  tracks: [{ bars: times(300, () => [{ value: 1, keys: [52] }]) }],
};

test('a score of millions of events or clicks is refused quickly, and one just under both ceilings plays', () => {
  const cases = [
    ['five bars of 1000000/4', guitarPro7('wide.gp', { count: 5, Time: '1000000/4' })],
    [
      '1,320 bars of four chords of 64ths, 2 million events',
      guitarPro7('dense.gp', { count: 40, passes: 33, voices: 4, beats: 64, chord: 6, NoteValue: '64th' }),
    ],
    ['Guitar Pro 3, 300 bars of 127/1', tempFile('long.gp3', songBytes(longBars))],
  ];
  for (const [, file] of cases) assertScoreWithin(file);

  // 328,800 events in one track and 219,200 clicks, in seven hours and forty minutes: 1,370 bars played ten
  // times.
  const full = guitarPro7('full.gp', {
    count: 1370,
    passes: 10,
    Time: '16/16',
    beats: 8,
    chord: 3,
    NoteValue: 'Eighth',
  });
  const report = assertScoreWithin(full);
  assert.ok(
    errorsOf(report).every((error) => error === null),
    errorsOf(report).join(),
  );
});

// A tune of a minute, which the sync gets as far as to compare with the score.
const tune = () => {
  const rate = 22050;
  return tempFile('tune.wav', wavFile([makeTune({ bars: 30, rate }).signal], rate));
};

test('the sync answers at once for a score too long to compare, and compares the longest that it takes', () => {
  const recording = tune();
  const tooLong = assertScoreWithin(guitarPro7('long.gp', { count: 5200, beats: 4 }), { recording });
  // 59 minutes and 40 seconds at 120 a minute, just under the hour that it takes, against a minute: the score's
  // matrix is as large as it gets, and the path's window no larger than the recording.
  const longest = assertScoreWithin(guitarPro7('longest.gp', { count: 1790, beats: 4 }), { recording });
  for (const report of [tooLong, longest])
    assert.ok(
      errorsOf(report).every((error) => error === null),
      errorsOf(report).join(),
    );
});
