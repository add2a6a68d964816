'use strict';
// Guitar Pro 3, 4 and 5.
const assert = require('node:assert/strict');
const { describe, test } = require('node:test');
const { bytes, int32, spare } = require('./support/bytes');
const { tempFile, errorOf } = require('./support/engine');
const { songBytes, bandSong, fixedText, sizedText } = require('./support/gpsong');
const {
  openBytes,
  infoOfBytes,
  errorOfBytes,
  beatsOf,
  keysOf,
  techniquesOf,
  diagramOf,
} = require('./support/scores');

const [HasChord, HasText, HasEffects, HasMixChange, IsTuplet, HasStatus] = [
  0x02, 0x04, 0x08, 0x10, 0x20, 0x40,
];
const [Quarter, HighestString, NoStrings] = [0, 0x40, 0];

const curve = (...points) => [
  int32(points.length),
  points.map(([pos, val]) => [int32(pos), int32(val), spare(1)]),
];
const pointsOf = ({ pitchAlt }) => pitchAlt.map(({ pos, val }) => [pos, val]);

for (const version of ['3.00', '4.06', '5.00', '5.10']) {
  const major = Math.floor(version);
  // Picks what holds for this version from the values for versions 3, 4 and 5; the last one given carries on.
  const since = (...values) => values[Math.min(major - 3, values.length - 1)];

  // Reads one beat record. A plain note follows it, which comes out wrong if the reader loses its place.
  async function readBeat(...fields) {
    const record = bytes(fields, major === 5 && [spare(1), 0x08, spare(1)]);
    const score = await openBytes(songBytes({ version, tracks: [{ bars: [[record, { keys: [71] }]] }] }));
    const beats = beatsOf(score);
    assert.deepEqual(beats.pop().notes, [{ key: 71, str: 5, fret: 7, acc: '' }]);
    return { score, beats, beat: beats.at(-1) };
  }

  const readNoteEffects = (...fields) =>
    readBeat(0, Quarter, HighestString, [0x28, 1, 3, major === 5 && 0], fields);

  describe(`version ${version}`, () => {
    test('header and tracks', async () => {
      const file = songBytes({
        version,
        title: 'It\x92s\0junk',
        artist: 'Anon',
        tempo: 96,
        key: 2,
        tracks: [
          {
            name: 'Seven',
            tuning: [35, 40, 45, 50, 55, 59, 64],
            capo: 2,
            program: 30,
            volume: 13,
            balance: 4,
            bars: [
              [
                {
                  notes: [
                    { string: 6, fret: 1 },
                    { string: 0, fret: 3 },
                  ],
                },
              ],
            ],
          },
          { name: 'Kit', drum: true, bars: [[{ keys: [36, 42] }]] },
          { name: 'Bass', tuning: [28, 33, 38, 43], program: -1, bars: [[{ keys: [30] }]] },
        ],
      });
      const score = await openBytes(file);
      const header = await infoOfBytes(file);
      for (const { info, tracks, mixer } of [score, header]) {
        assert.deepEqual(info, {
          title: "It's",
          artist: 'Anon',
          album: 'album',
          lyricsBy: 'words',
          ...(major === 5 && { musicBy: 'music' }),
          copyright: 'copyright',
          transcribedBy: 'tab',
        });
        assert.deepEqual(
          tracks.map((track) => [track.name, track.type, track.midiPreset, track.staves[0].tuning]),
          [
            ['Seven', 'lead', 31, [35, 40, 45, 50, 55, 59, 64]],
            ['Kit', 'drum', 1, undefined],
            ['Bass', 'bass', 1, [28, 33, 38, 43]],
          ],
        );
        assert.deepEqual(mixer.tracks[0], { volume: 0.8125, pan: -0.5, mute: false });
      }
      assert.deepEqual(header.bars, []);
      assert.deepEqual([score.bars[0].bpm, score.bars[0].key.acc], [96, 2]);
      assert.deepEqual(
        [0, 1, 2].map((track) => keysOf(score, track)),
        [[[67, 40]], [[42, 36]], [[30]]],
      );
    });

    test('bars, repeats and lyrics', async () => {
      const score = await openBytes(
        songBytes({
          version,
          swing: true,
          lyrics: { track: 1, bar: 0, lines: ['one', '', 'two'] },
          directions: { 4: 0, 8: 2 }, // Fine and Da Capo al Fine.
          bars: [
            { timeSig: [3, 4], repeatStart: true, tripletFeel: 2 },
            { timeSig: [6, 8], repeats: 1, ending: 1, section: 'First', key: { acc: -4, mode: 'm' } },
            { tripletFeel: 1 },
          ],
          tracks: [{}, { bars: [[{ keys: [60] }], [], [{ tempo: 70 }]] }],
        }),
      );
      const columnOf = (name) => score.bars.map((bar) => bar[name] ?? '').join();
      assert.equal(columnOf('timeSig'), since('3/4,6/8,3/4,6/8', '3/4,6/8,3/4,6/8', '3/4,6/8,3/4,6/8,3/4'));
      assert.equal(columnOf('tripletFeel'), since('8,8,8,8', '8,8,8,8', '16,,16,8,16'));
      assert.deepEqual([score.bars[1].section, score.bars[1].key], ['First', { acc: -4, mode: 'm' }]);
      assert.equal(score.bars[3].bpm, 70);
      const words = score.lyrics.flatMap(({ lines }) => lines.map((line) => line.words[0].text));
      assert.deepEqual(words, since([], ['one', 'two'], ['one', 'two', 'one']));
    });

    test('a beat with tuplet, text and mix change', async () => {
      const controllers = [0, -1, 5, -1, -1, 9];
      const mixChange = (tempo) => [
        [spare(since(1, 1, 17)), controllers, major === 5 && sizedText('Slow'), int32(tempo), spare(3)],
        [tempo >= 0 && spare(version === '5.10' ? 2 : 1), spare(since(0, 1, 2))],
        version === '5.10' && [sizedText('amp'), sizedText('kind')],
      ];
      for (const [tempo, bpm] of [
        [90, 90],
        [0, 120],
        [-1, 120],
      ]) {
        const flags = 0x01 | HasText | HasMixChange | IsTuplet | HasStatus;
        const { score, beat } = await readBeat(
          flags,
          2,
          1,
          int32(6),
          sizedText('solo'),
          mixChange(tempo),
          0x01,
        );
        assert.equal(score.bars[0].bpm, bpm);
        assert.deepEqual(
          [beat.type, beat.dots, beat.tuplet, beat.words],
          ['rest', 1, { total: 6, space: 4 }, 'solo'],
        );
      }
    });

    test('chord diagrams', async () => {
      const readChord = async (...fields) => {
        const [chord] = (await readBeat(HasChord, Quarter, fields, NoStrings)).score.chords[0].chordDefs;
        return [chord.name, chord.baseFret ?? 0, diagramOf(chord)];
      };
      const frets = [int32(5), [0, 7, 6, -1, 5, -1].map(int32)];
      const long = since(
        [spare(25), fixedText('D', 34), frets, spare(36)],
        [spare(16), fixedText('D', 21), spare(4), frets, int32(9), spare(32)],
      );
      assert.deepEqual(
        await readChord(1, long),
        major < 5 ? ['D', 0, '1:5 3:6 4:7 5:4'] : ['D', 4, '1:5 3:6 4:7 5:0'],
      );
      if (major === 5) return;
      assert.deepEqual(await readChord(0, sizedText('D'), frets), ['D', 4, '1:5 3:6 4:7 5:0']);
      assert.deepEqual(await readChord(0, sizedText('D'), int32(0)), ['D', -1, '']);
    });

    test('beat effects', async () => {
      const readEffects = async (...fields) => (await readBeat(HasEffects, Quarter, fields, NoStrings)).beat;
      const whammy = [7, int32(-100), curve([0, 0], [30, -50])];
      const all = await readEffects(since([0x7f, 2, spare(4), 1, 0], [0x7f, 0x07, 2, whammy, 0, 1, 1]));
      assert.equal(
        techniquesOf(all),
        since(
          'volume/in slap brush/up vibrato harmonics/natural harmonics/artificial',
          'volume/in slap whammy/dive brush/dn pick/up vibrato',
        ),
      );
      const { modifiers } = await readEffects(since([0x20, 0, int32(-50)], [0, 0x04, whammy]));
      assert.deepEqual(
        pointsOf(modifiers[0]),
        since(
          [
            [0, 0],
            [0.5, -1],
            [1, 0],
          ],
          [
            [0, 0],
            [0.5, -1],
            [1, -1],
          ],
        ),
      );
    });

    test('a note with every field', async () => {
      const dead = 3;
      const note = [0xf7, dead, major < 5 && spare(2), 6, 4, 1, 2, major === 5 && [spare(8), 2]];
      const { beat } = await readBeat(0, Quarter, 0x42, note, [0, major === 5 && 1]);
      assert.deepEqual(beat.notes, [
        { key: 68, str: 5, fret: 4, lf: 1, rf: 2, ghost: true, dead: true, acc: since('', '', 'b') },
        { key: 40, str: 0, fret: 0, acc: since('', '', '#') },
      ]);
      assert.equal(beat.dynamics, 'f');
      assert.equal(techniquesOf(beat), since('', 'accent@0', 'marcato@0 accent@0'));
    });

    test('note effects', async () => {
      const bend = [4, int32(100), curve([0, 100], [60, 100])];
      const deadGrace = since([255, spare(2), 2], [255, spare(2), 2], [0, spare(2), 2, 0x01]);
      const rest = [2, since(0, -2, 0x30), since(0, 0, [2, spare(3)]), spare(2)];
      const { beats } = await readNoteEffects(
        since([0x19, bend, deadGrace], [0x19, 0x7f, bend, deadGrace, rest]),
      );
      assert.deepEqual(beats[0].notes, [{ key: 64, str: 5, fret: 0, dead: true, acc: '' }]);
      assert.deepEqual([beats[0].type, beats[0].durTicks * 8], ['grace', beats[1].durTicks]);
      assert.equal(
        techniquesOf(beats[1]),
        since(
          'bend/ghost@0',
          'staccato@0 bend/ghost@0 tremolo/16th@0 slide/inDn@0 vibrato@0 palmMute@0 letRing@0 harmonics/artificial@0',
          'bend/ghost@0 tremolo/16th@0 slide/inUp@0 slide/inDn@0 staccato@0 ' +
            'harmonics/artificial@0 vibrato@0 palmMute@0 letRing@0',
        ),
      );

      for (const [kind, size] of major === 5
        ? [
            [1, 0],
            [3, 1],
            [5, 0],
            [6, 0],
          ]
        : []) {
        const { beat } = await readNoteEffects(0, 0x10, kind, spare(size));
        assert.equal(beat.effects?.[0].subType, { 1: 'natural', 3: 'artificial', 5: 'artificial' }[kind]);
      }
      for (const [fields, type] of [
        [since(0x04, [0, 0x08, 2]), 'slide'],
        [since(0x02, [0x02, 0]), 'hopo'],
      ]) {
        assert.deepEqual(beatsOf((await readNoteEffects(fields)).score)[1].links, [{ type, index: 0 }]);
      }
    });

    test('a file that is cut off keeps its beats, but needs its header', async () => {
      const file = songBytes({ version, ...bandSong({ tracks: 1, bars: 2 }) });
      const cut = await openBytes(file.subarray(0, -since(1, 1, 6)));
      assert.deepEqual([cut.bars.length, beatsOf(cut).length], [2, 15]);

      const empty = songBytes({ version });
      const headerSize = empty.length - since(4, 4, 9);
      assert.equal(await errorOfBytes(empty.subarray(0, headerSize)), null);
      assert.equal(await errorOfBytes(empty.subarray(0, headerSize - 1)), 'ScoreIOErrRead');
    });
  });
}

test('version 5 has a second voice', async () => {
  const track = {
    bars: [[{ value: 1, keys: [64] }]],
    secondVoice: [[{ value: 2 }, { value: 2, keys: [40] }]],
  };
  const beats = beatsOf(await openBytes(songBytes({ tracks: [track, track] })), 1);
  assert.deepEqual(
    beats.map(({ voiceId, posTicks }) => [voiceId, posTicks]),
    [
      [0, 0],
      [1, 0],
      [1, 24],
    ],
  );
});

test('a damaged file fails with the name of its error', async () => {
  const primes = [101, 103, 107, 109, 113, 127, 131, 137];
  const repeated = Array(1000).fill({ repeatStart: true, repeats: 98 });
  const songs = {
    'too many strings': { tracks: [{ strings: 671088640 }] },
    'no such channel': { tracks: [{ channel: 65 }] },
    'too short a note': { tracks: [{ bars: [[{ value: 2 ** 100 }]] }] },
    'too many kinds of tuplet': { tracks: [{ bars: [primes.map((tuplet) => ({ tuplet }))] }] },
    'too many repeats': { bars: repeated },
  };
  for (const [name, song] of Object.entries(songs)) {
    assert.equal(await errorOfBytes(songBytes(song)), 'ScoreIOErrRead', name);
  }
  for (const file of [songBytes({ version: '4.10' }), '\x18FICHIER GUITAR', 'Just some text', '']) {
    assert.equal(await errorOfBytes(file), 'ScoreIOErrVersion');
  }
  assert.equal(await errorOf('wsReadInfo', tempFile('missing')), 'ScoreIOErrVersion');
});
