'use strict';
// Guitar Pro 1 and 2. Every song ends with a plain note, which comes out wrong if the reader loses its place.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { int32, float64, spare } = require('./support/bytes');
const { oldSongBytes, byteSizedText } = require('./support/gtpsong');
const {
  openBytes,
  infoOfBytes,
  errorOfBytes,
  beatsOf,
  keysOf,
  techniquesOf,
  diagramOf,
} = require('./support/scores');

const [Whole, Half, Quarter, Eighth] = [-2, -1, 0, 1];
const Rest = 0x08;
const Tied = 0x40;

for (const version of ['1', '1.01', '1.02']) {
  test(`version ${version} has one unnamed track`, async () => {
    const frets = [-1, 3, 2, 0, 1, 0].reverse().map(int32);
    const chord = [byteSizedText('C'), spare(1), 0, spare(2), 0, spare(32), int32(1), frets];
    const score = await openBytes(
      oldSongBytes({
        version,
        title: 'Old',
        artist: 'Caf\xe9',
        tempo: 80,
        swing: true,
        tracks: [{ program: 29 }],
        bars: [
          {
            timeSig: [3, 4],
            beats: [
              [
                [Half, Tied],
                [Quarter, 0x03, chord, [2, 'hi'], 0x21, 0, 100, 3],
              ],
            ],
          },
          {
            beats: [
              [
                [Quarter, 0x10 | Tied],
                [Eighth, 0x20 | Rest, 3],
                [Quarter, 0, 0x02, 0, 7],
              ],
            ],
          },
        ],
      }),
    );
    assert.deepEqual(score.info, { title: 'Old', artist: "Caf'" });
    assert.deepEqual(score.bars[0], { posTicks: 0, durTicks: 36, timeSig: '3/4', bpm: 80, tripletFeel: 8 });
    assert.deepEqual(
      score.tracks.map(({ name, midiPreset }) => [name, midiPreset]),
      [['Track 1', 30]],
    );
    assert.deepEqual(keysOf(score), [[], [64, 43], [64, 43], [], [52]]);

    const beats = beatsOf(score);
    assert.deepEqual(
      beats.map((beat) => beat.durTicks),
      [24, 12, 18, 4, 12],
    );
    assert.deepEqual(beats[1].notes[0], { key: 64, str: 5, fret: 0, dead: true, acc: '' });
    assert.equal(beats[1].words, 'hi');
    assert.equal(techniquesOf(beats[2]), 'tie@0 tie@1');
    assert.equal(diagramOf(score.chords[0].chordDefs[0]), '1:3 2:2 3:0 4:1 5:0');
  });
}

for (const version of ['1.03', '1.04']) {
  test(`version ${version} keeps those of its eight tracks that have beats`, async () => {
    const note = (fret) => [Whole, 0, 0x01, 0, fret];
    const name = version === '1.04' ? [2, 'E5'] : byteSizedText('E5');
    const chord = (root, kind) => [name, spare(1), root, spare(2), kind, int32(0)];
    const file = oldSongBytes({
      version,
      key: -3,
      tracks: {
        1: { name: 'Bass', tuning: [28, 33, 38, 43], program: 33, volume: 96, pan: 32, capo: 2 },
        7: { name: 'Kit', tuning: [0, 0, 0, 0, 0, 0], drum: true },
      },
      bars: [
        { repeatStart: true, beats: { 7: [note(36)] } },
        {
          repeats: 1,
          ending: 1,
          beats: {
            1: [
              [Half, 0x02 | Rest, chord(12, 0)],
              [Half, 0x02 | Rest, chord(0, 0x0d)],
            ],
          },
        },
        { beats: { 1: [note(5)], 7: [[Whole, Tied]] } },
      ],
    });
    const score = await openBytes(file);
    const summary = ({ tracks }) =>
      tracks.map(({ name, type, midiPreset, capo }) => [name, type, midiPreset, capo]);
    assert.deepEqual(summary(score), [
      ['Bass', 'bass', 34, 2],
      ['Kit', 'drum', 1, undefined],
    ]);
    assert.deepEqual(summary(await infoOfBytes(file)), summary(score));
    assert.deepEqual(score.mixer.tracks[0], { volume: 0.75, pan: -0.5, mute: false });
    assert.deepEqual(
      score.bars.map((bar) => bar.key.acc),
      [-3, -3, -3, -3],
    );
    assert.deepEqual(score.chords[0].chordDefs, [{ id: 0, name: 'E5' }]);
    assert.deepEqual(
      [keysOf(score, 0), keysOf(score, 1)],
      [
        [[], [], [35]],
        [[36], [36]],
      ],
    );
  });
}

test('version 2.21 has dynamics, tempo changes and grace notes to pass over', async () => {
  const mixChange = [0x3f, int32(66), spare(1), spare(8), spare(1)];
  // The highest and the lowest string have grace notes, and so has one between them that is not played.
  const graces = [
    [0x21, 0x20, 0x29],
    [[5, 8, [6, float64(0.5)], spare(3)], spare(3), [3, 2, spare(3)]],
  ];
  const beats = [
    [Quarter, 0, 0x03, mixChange, spare(2), graces],
    [Quarter, 0x04, 0, [3, float64(1)], [0x01, 0x01, 0], [3, 99, 1]],
    [Quarter, 0x04, 0, 9, [0x01, 0x01, 0], [5, 0, 4]],
    [Quarter, 0x04, 0, 4, [0x01, 0, 0], [7, 6]],
  ];
  const score = await openBytes(oldSongBytes({ version: '2.21', bars: [{ beats: [beats] }] }));
  assert.equal(score.bars[0].bpm, 66);
  assert.deepEqual(keysOf(score), [[69, 43], [43], [45], [47]]);
  assert.deepEqual(
    beatsOf(score).map((beat) => [beat.dynamics, techniquesOf(beat)]),
    [
      ['pp', 'bend/bendRel@0'],
      ['fff', 'bend/bend@0'],
      ['ppp', 'harmonics/artificial hopo@0'],
      ['f', 'volume/in slide@0'],
    ],
  );
  assert.deepEqual(
    beatsOf(score)[1].modifiers[0].pitchAlt.map((point) => point.val),
    [0, 2, 2],
  );
});

test('a file that is cut off or plays a string it lacks is refused', async () => {
  const song = (strings) => ({
    version: '1.02',
    tracks: [{ tuning: [28, 33] }],
    bars: [{ beats: [[[Whole, 0, strings, 0, 1]]] }],
  });
  assert.equal(await errorOfBytes(oldSongBytes(song(0x02))), null);
  assert.equal(await errorOfBytes(oldSongBytes(song(0x02)).subarray(0, -1)), 'ScoreIOErrRead');
  assert.equal(await errorOfBytes(oldSongBytes(song(0x04))), 'ScoreIOErrRead');
});
