'use strict';
// The bytes of a workspace file, made and checked with Node's own zlib.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test } = require('node:test');
const zlib = require('node:zlib');
const { tempFile, resultOf } = require('./support/engine');
const { assertOpensWithin, assertScoreWithin, atTheCeilings } = require('./support/bounded');
const { writeSong } = require('./support/gpsong');
const { gp7, repeatedBand, xml } = require('./support/gpif');

function headerOf(length) {
  const header = Buffer.from('VLD'.padEnd(16));
  header.writeBigUInt64LE(BigInt(length), 8);
  return header;
}

test('a file of version 0.2 is saved upgraded, as a header and one zlib stream', async () => {
  const bar = { timeSig: '3/4', key: { acc: 1, mode: '' } };
  const old = Buffer.from(
    JSON.stringify({
      version: 0.2,
      resolution: 48,
      info: { title: 'Étude' },
      bars: [bar, bar],
      tracks: [{ id: 0 }],
      layout: { tracks: [{ notation: 'tab' }] },
    }),
  );
  const file = tempFile('song.vld', Buffer.concat([headerOf(old.length), zlib.deflateSync(old)]));
  await resultOf('wsOpen', file, '', false);
  await resultOf('wsSaveScore', file);

  const bytes = fs.readFileSync(file);
  const { buffer: text, engine } = zlib.inflateSync(bytes.subarray(16), { info: true });
  assert.deepEqual(bytes.subarray(0, 16), headerOf(text.length));
  assert.equal(16 + engine.bytesWritten, bytes.length, 'the stream runs to the end of the file');

  const score = JSON.parse(text);
  assert.deepEqual([score.version, score.prevVersion, score.totalTicks], [1.1, 0.2, 0]);
  assert.equal(score.info.title, 'Étude');
  assert.deepEqual(score.tracks[0].layout, { notation: 'tab' });
  assert.deepEqual(score.bars, [
    { posTicks: 0, durTicks: 36, ...bar },
    { posTicks: 36, durTicks: 36 },
  ]);
});

// The JSON text of parts, each a text or [text, times], deflated as it is made.
function deflated(parts) {
  return new Promise((resolve, reject) => {
    const deflate = zlib.createDeflate({ level: 9 });
    const chunks = [];
    deflate.on('data', (chunk) => chunks.push(chunk));
    deflate.on('end', () => resolve({ length, compressed: Buffer.concat(chunks) }));
    deflate.on('error', reject);
    let length = 0;
    for (const [text, times = 1] of parts.map((part) => [part].flat())) {
      const perBlock = Math.min(times, Math.max(1, Math.floor(2 ** 20 / text.length)));
      const block = Buffer.from(text.repeat(perBlock));
      for (let left = times; left > 0; left -= perBlock)
        deflate.write(left >= perBlock ? block : text.repeat(left));
      length += text.length * times;
    }
    deflate.end();
  });
}

async function workspaceFile(name, parts) {
  const { length, compressed } = await deflated(parts);
  return tempFile(name, Buffer.concat([headerOf(length), compressed]));
}

const scoreHead =
  '{"version":1.1,"resolution":48,"totalTicks":0,"info":{"title":"Small"},"bars":[{"timeSig":"4/4"}],' +
  '"mixer":{},"lyrics":[],"chords":[],"sync":[],';
const oneNote =
  '{"type":"chord","staveId":0,"voiceId":0,"posTicks":0,"durTicks":1,"notes":[{"str":0,"key":40}]}';
const track = (ticks) =>
  `{"id":0,"name":"Guitar","type":"lead","staves":[{"id":0,"tuning":[40,45,50,55,59,64],"clefs":[]}],` +
  `"layout":{},"midiBank":0,"midiPreset":25,"patterns":[{"id":0,"name":"","durTicks":1,"beats":[${oneNote}]}],` +
  `"patternRefs":[{"ref":0,"posTicks":0,"durTicks":${ticks},"startTicks":0}]}`;

test('a small file that asks for much is refused, or played, quickly and in little memory', async () => {
  const cases = [
    {
      name: '20 million members',
      parts: [scoreHead, '"tracks":[],"settings":[', ['{"a":0,"b":0,"c":0,"d":0,"e":0},', 4e6], '{}]}'],
      errors: ['ScoreIOErrRead', 'ScoreIOErrRead', 'ScoreIOErrRead'],
    },
    {
      name: 'a text of 400 MB',
      parts: [scoreHead, '"tracks":[],"settings":{"notes":"', ['x', 400e6], '"}}'],
      errors: ['ScoreIOErrRead', 'ScoreIOErrRead', 'ScoreIOErrRead'],
    },
    {
      // Within the one bar of the score, it plays 48 times.
      name: 'one beat played 4.9 million times',
      parts: [scoreHead, `"tracks":[${track(4.9e6)}],"settings":{}}`],
      errors: [null, null, null, null],
    },
  ];
  for (const { name, parts, errors } of cases) {
    const file = await workspaceFile('asks.vld', parts);
    assert.ok(fs.statSync(file).size < 500e3, name);
    const report = assertOpensWithin(file, { workspace: file });
    assert.deepEqual(
      report.answers.map(({ error }) => error),
      errors,
      name,
    );
  }
});

// A score of `bars` bars of 4/4 at `bpm`. `tracks` and `chords` are the parts of the texts of those lists.
function scoreOf({ bars = 1, bpm = 120, tracks = [], chords = [] }) {
  return [
    '{"version":1.1,"resolution":48,"totalTicks":0,"info":{"title":"Large"},',
    `"bars":[{"timeSig":"4/4","bpm":${bpm}}`,
    [',{}', bars - 1],
    '],"mixer":{},"lyrics":[],"chords":[',
    ...chords,
    '],"sync":[],"tracks":[',
    ...tracks,
    '],"settings":{}}',
  ];
}

// An empty score whose settings are the parts given, up to the end of the text.
const settingsOf = (parts) => scoreOf({}).flatMap((part) => (part === '],"settings":{}}' ? parts : [part]));

const barsOf = (count, timeSig) =>
  scoreOf({ bars: count }).map((part) =>
    typeof part === 'string' ? part.replace('"4/4"', `"${timeSig}"`) : part,
  );

// A track of one pattern of `beats`, each a text or [text, times], and of its placements.
function trackOf({ beats, patternTicks, refs }) {
  return [
    '{"id":0,"name":"Guitar","type":"lead","staves":[{"id":0,"tuning":[40,45,50,55,59,64],"clefs":[]}],',
    `"layout":{},"midiBank":0,"midiPreset":25,"patterns":[{"id":0,"name":"","durTicks":${patternTicks},"beats":[`,
    ...beats,
    `]}],"patternRefs":[${refs.map(([pos, dur]) => `{"ref":0,"posTicks":${pos},"durTicks":${dur},"startTicks":0}`)}]}`,
  ];
}

const quarters = (count, notes = 1) => {
  const keys = Array.from({ length: notes }, (_, index) => `{"str":${index % 6},"key":${40 + index}}`);
  return Array.from(
    { length: count },
    (_, index) =>
      `${index ? ',' : ''}{"type":"chord","staveId":0,"voiceId":0,"posTicks":${12 * index},"durTicks":12,` +
      `"notes":[${keys}]}`,
  );
};
// Rests with `unknown` members that no field reads, each a value that the reader passes over.
const wideRestsOf = (count, unknown) => {
  const names = [...'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'].slice(0, unknown);
  const rest = `{"type":"rest","posTicks":0,"durTicks":1,${names.map((name) => `"${name}":0`)}}`;
  return [rest, [`,${rest}`, count - 1]];
};
const restsOf = (count) => [
  '{"type":"rest","posTicks":0,"durTicks":1}',
  [',{"type":"rest","posTicks":0,"durTicks":1}', count - 1],
];

test('a placement plays within the score, and placements of a track that overlap are damage', async () => {
  // Four quarters, placed along bars of 4/4.
  const placed = (bars, refs) =>
    scoreOf({ bars, tracks: trackOf({ beats: quarters(4), patternTicks: 48, refs }) });
  const cases = [
    ['a placement 1,000 times its pattern', placed(8, [[0, 48_000]]), 32],
    ['one that starts past the last bar', placed(8, [[384, 48]]), 0],
    [
      'two end to end',
      placed(2, [
        [48, 48],
        [0, 48],
      ]),
      8,
    ],
    ['192 at one position', placed(8, Array(192).fill([0, 384])), null],
    [
      'one of no length where a long one begins, listed after it',
      placed(2, [
        [48, 48],
        [48, 0],
        [0, 48],
      ]),
      8,
    ],
    [
      'two that overlap by a tick',
      placed(2, [
        [48, 48],
        [0, 49],
      ]),
      null,
    ],
  ];
  for (const [name, parts, events] of cases) {
    const file = await workspaceFile('placed.vld', parts);
    const report = assertScoreWithin(file);
    const error = report.answers.find((answer) => answer.name === 'wsOpenScore').error;
    assert.equal(error, events === null ? 'ScoreIOErrRead' : null, name);
    if (events !== null) {
      await resultOf('wsOpenScore', file, '');
      assert.equal(JSON.parse(await resultOf('wsGetTrackEvents', 0)).events.length, events, name);
    }
  }
});

test('a damaged song with bars of no length saves and opens again as the same score', async () => {
  // Repeats lay placements of no length where the next bar begins, dozens of them.
  const group = (timeSig) => [
    { repeats: 1 },
    { timeSig, repeats: 1 },
    { timeSig: [4, 4], repeatStart: true, repeats: 1 },
  ];
  for (const [version, timeSig] of [
    ['4.06', [0, 4]],
    ['3.00', [3, 0]],
  ]) {
    const bars = Array(12).fill(group(timeSig)).flat();
    const tracks = [{ bars: bars.map((_, index) => [{ value: 4, keys: [52 + (index % 7)] }]) }];
    const song = writeSong(tempFile(`nolength.gp${version[0]}`), { version, bars, tracks });
    const file = tempFile('nolength.vld');
    const imported = JSON.parse(await resultOf('wsOpenScore', song, ''));
    assert.ok(
      imported.bars.some((bar) => bar.durTicks === 0),
      version,
    );
    await resultOf('wsSaveScore', file);
    const reopened = JSON.parse(await resultOf('wsOpenScore', file, ''));
    assert.deepEqual(reopened, { ...imported, prevVersion: 1.1 }, version);
  }
});

test(
  'a workspace file is held to the ceilings of an import, so that whatever opens also saves',
  atTheCeilings,
  async () => {
    const cases = [
      [
        '1.95 M empty beats',
        scoreOf({ tracks: trackOf({ beats: ['{}', [',{}', 1.95e6 - 1]], patternTicks: 48, refs: [] }) }),
      ],
      ['1.95 M empty tracks', scoreOf({ tracks: ['{}', [',{}', 1.95e6 - 1]] })],
      ['1.51 million values outside the beats', settingsOf(['],"settings":[0', [',0', 1.51e6], ']}'])],
      [
        '160,001 beats',
        scoreOf({ bars: 2, tracks: trackOf({ beats: restsOf(160_001), patternTicks: 96, refs: [] }) }),
      ],
      [
        '210,176 notes',
        scoreOf({ tracks: trackOf({ beats: quarters(821, 256), patternTicks: 48, refs: [] }) }),
      ],
      [
        '7.7 million values in beats',
        scoreOf({
          bars: 2,
          tracks: trackOf({ beats: wideRestsOf(159_999, 45), patternTicks: 96, refs: [] }),
        }),
      ],
      ['70,001 bars', scoreOf({ bars: 70_001, bpm: 900 })],
      ['1,001 tracks', scoreOf({ tracks: ['{}', [',{}', 1000]] })],
      [
        '200,001 chord progressions',
        scoreOf({ chords: ['{"progs":[],"progRefs":[{}', [',{}', 200_000], ']}'] }),
      ],
      ['a bar of 1000000/4', barsOf(1, '1000000/4')],
      ['a bar of 65/4', barsOf(1, '65/4')],
      ['a bar of 64/1', barsOf(1, '64/1')],
      ['eleven hours', scoreOf({ bars: 19_800 })],
    ];
    for (const [name, parts] of cases) {
      const report = assertScoreWithin(await workspaceFile('large.vld', parts));
      const error = report.answers.find((answer) => answer.name === 'wsOpenScore').error;
      assert.equal(error, 'ScoreIOErrRead', name);
    }
  },
);

test(
  'workspace files just under each ceiling open, play, save and sync within the bounds',
  atTheCeilings,
  async () => {
    const rest = '{"id":0,"name":"","durTicks":1,"beats":[{"type":"rest","posTicks":0,"durTicks":1}]}';
    const cases = [
      [
        '159,999 beats',
        scoreOf({ bars: 2, tracks: trackOf({ beats: restsOf(159_999), patternTicks: 96, refs: [[0, 96]] }) }),
      ],
      [
        '209,920 notes',
        scoreOf({
          bars: 205,
          tracks: trackOf({ beats: quarters(820, 256), patternTicks: 9840, refs: [[0, 9840]] }),
        }),
      ],
      [
        '7.5 million values in beats',
        scoreOf({
          bars: 2,
          tracks: trackOf({ beats: wideRestsOf(159_999, 43), patternTicks: 96, refs: [[0, 96]] }),
        }),
      ],
      ['70,000 bars of 1/4: 9.7 hours', barsOf(70_000, '1/4')],
      [
        'a bar of 64/4 and one of 32/1',
        barsOf(1, '64/4').map((part) => (Array.isArray(part) ? [',{"timeSig":"32/1"}', 1] : part)),
      ],
      ['exactly ten hours', scoreOf({ bars: 18_000 })],
      ['1,000 tracks', scoreOf({ tracks: ['{}', [',{}', 999]] })],
      [
        '199,999 placements',
        scoreOf({
          bars: 4167,
          tracks: trackOf({
            beats: restsOf(1),
            patternTicks: 1,
            refs: Array.from({ length: 199_999 }, (_, index) => [index, 1]),
          }),
        }),
      ],
      ['1.49 million values', settingsOf(['],"settings":[0', [',0', 1.49e6], ']}'])],
      ['31 MiB of text', settingsOf(['],"settings":"', ['x', 31 * 2 ** 20], '"}'])],
    ];
    for (const [name, parts] of cases) {
      const report = assertScoreWithin(await workspaceFile('large.vld', parts));
      const error = report.answers.find((answer) => answer.name === 'wsOpenScore').error;
      assert.equal(error, null, name);
    }
  },
);

test(
  'imports at the ceilings of placements, played bars and chords save and open again, and one whose save would not is refused',
  atTheCeilings,
  () => {
    const times = (count, make) => Array.from({ length: count }, (_, index) => make(index));
    // Each bar repeated, so that it starts a pattern and is placed twice in every track.
    const repeatedBars = ({ tracks, bars, tempo = 120 }) =>
      writeSong(tempFile(`bars${tracks}x${bars}.gp5`), {
        version: '5.10',
        tempo,
        bars: times(bars, (bar) => ({
          repeatStart: true,
          repeats: 1,
          section: `Part ${bar}`.padEnd(40, '.'),
          timeSig: bar % 2 ? [3, 4] : [4, 4],
        })),
        tracks: times(tracks, (track) => ({
          name: `Guitar ${track}`,
          bars: times(bars, () => [{ value: 1 }]),
        })),
      });
    // A chord diagram on every beat: one chord in the progression of its track for each.
    const diagram = xml({
      Property: {
        $name: 'DiagramCollection',
        Items: { Item: { $id: 1, $name: 'Am', Diagram: { $baseFret: 1, Fret: { $string: 0, $fret: 2 } } } },
      },
    });
    const chords = (band, repeated = false) =>
      tempFile(
        `chords${band.tracks}x${band.count}.gp`,
        gp7(
          repeatedBand(band)
            .replace('<Beat id="0">', '<Beat id="0"><Chord>1</Chord>')
            .replaceAll('<Property name="Tuning">', `${diagram}<Property name="Tuning">`)
            .replaceAll(
              '<MasterBar>',
              repeated ? '<MasterBar><Repeat start="true" end="true" count="2"/>' : '<MasterBar>',
            ),
        ),
      );
    // Fifty guitars of repeated bars, each a chord with a diagram: three placements and a chord on every bar of
    // every track, some 1,150 values outside the beats for each bar.
    const guitars = (bars) => chords({ tracks: 50, count: bars, beats: 1 }, true);
    // Five guitars of 100 bars of sixteenths, 8,000 beats that each carry a text of `length` bytes.
    const texts = (length) =>
      tempFile(
        `texts${length}.gp`,
        gp7(
          repeatedBand({ tracks: 5, count: 100 }).replace(
            '<Beat id="0">',
            `<Beat id="0"><FreeText>${'x'.repeat(length)}</FreeText>`,
          ),
        ),
      );
    const cases = [
      [
        '195,000 placements: 50 tracks of 1,300 bars, each repeated',
        repeatedBars({ tracks: 50, bars: 1300 }),
        true,
      ],
      [
        '40,000 bars played: 20,000 repeated at 900 bpm',
        repeatedBars({ tracks: 1, bars: 20_000, tempo: 900 }),
        true,
      ],
      [
        '160,000 chords: five guitars of 2,000 bars, a diagram on each beat',
        chords({ tracks: 5, count: 2000 }),
        true,
      ],
      ['1,240 bars of 50 guitars, just under the values outside the beats', guitars(1240), true],
      // It passes every ceiling of the import, but its save would not open again.
      ['1,250 bars of 50 guitars, just over them', guitars(1250), false],
      ['texts of 4,000 bytes on 8,000 beats: 32 MB', texts(4000), true],
      ['texts of 4,400 bytes on 8,000 beats, refused as they are read', texts(4400), false],
    ];
    for (const [name, file, opens] of cases) {
      const errors = assertScoreWithin(file).answers.map(({ error }) => error);
      if (opens)
        assert.ok(
          errors.every((error) => error === null),
          `${name}: ${errors}`,
        );
      else assert.deepEqual(errors.slice(0, 3), [null, 'ScoreIOErrRead', 'ScoreIOErrWrite'], name);
    }
  },
);

// A chord of `notes` notes on a tick, with an effect of that name.
function chord(notes, effect = '') {
  const keys = Array.from({ length: notes }, (_, index) => `{"str":${index},"key":${40 + index}}`);
  const effects = effect ? `"effects":[{"type":"${effect}"}],` : '';
  return `{"type":"chord","staveId":0,"voiceId":0,"posTicks":0,"durTicks":1,${effects}"notes":[${keys}]}`;
}

test('a small file that plays millions of events, or long names on many, costs what the ceilings allow', async () => {
  // A beat played on each tick, at a tempo at which two million take three hours.
  const played = (ticks, beat) =>
    scoreOf({
      bars: Math.ceil(ticks / 48),
      bpm: 900,
      tracks: trackOf({ beats: [beat], patternTicks: 1, refs: [[0, ticks]] }),
    });
  const cases = [
    ['one beat played 2 million times', played(2e6, oneNote), false],
    ['1.6 million events', played(4e5, chord(4)), false],
    ['names of 4 kB on 6,000 events', played(1000, chord(6, 'x'.repeat(4000))), false],
    ['names of 4 kB on 1,900 events, under the ceiling', played(950, chord(2, 'x'.repeat(4000))), true],
  ];
  for (const [name, parts, opens] of cases) {
    const report = assertScoreWithin(await workspaceFile('plays.vld', parts));
    const errors = report.answers.map(({ error }) => error);
    if (opens)
      assert.ok(
        errors.every((error) => error === null),
        `${name}: ${errors}`,
      );
  }
});

test(
  'a Guitar Pro 7 file that opens also saves and opens again, up to the ceilings of beats, notes and techniques',
  atTheCeilings,
  () => {
    // Each note of the last two with seven techniques.
    const techniques = {
      note: { Vibrato: 'Slight', LetRing: '', Accent: 8, Ornament: 'UpperMordent' },
      properties: { PalmMuted: { Enable: '' }, Tapped: { Enable: '' }, HarmonicType: { HType: 'Natural' } },
    };
    const cases = [
      ['five guitars of 1,600 bars of sixteenths: 53 minutes', { tracks: 5, count: 1600 }, true],
      [
        '160,000 beats, each a note with two techniques',
        { tracks: 5, count: 2000, note: { LetRing: '' }, properties: { PalmMuted: { Enable: '' } } },
        true,
      ],
      ['403,200 techniques', { tracks: 5, count: 120, chord: 6, ...techniques }, true],
      ['436,800 techniques', { tracks: 5, count: 130, chord: 6, ...techniques }, false],
      // Refused as its techniques are read, before the score is built.
      ['1.47 million techniques', { tracks: 5, count: 437, chord: 6, ...techniques }, false],
    ];
    for (const [name, band, opens] of cases) {
      const report = assertScoreWithin(tempFile('band.gp', gp7(repeatedBand(band))));
      const [saved, reopened] = ['wsSaveScore', 'wsOpenScore'].map(
        (call) => report.answers.findLast((answer) => answer.name === call).error,
      );
      const first = report.answers.find((answer) => answer.name === 'wsOpenScore').error;
      if (opens) assert.deepEqual([first, saved, reopened], [null, null, null], name);
      else assert.equal(first, 'ScoreIOErrRead', name);
    }
  },
);

test('the beats of a workspace file read as every record does: defaults for what does not fit, the last of a key', async () => {
  const beats = [
    '{"type":"chord","staveId":0,"voiceId":0,"posTicks":0,"durTicks":12,"tuplet":3,"x":{"y":[1]},',
    '"notes":[{"str":0,"key":40},5,{"key":"no"}],"posTicks":24},7,[1,2],',
    '{"type":"rest","posTicks":36,"durTicks":12,"tuplet":{"total":3,"space":2,"total":5},',
    '"effects":[{"type":"vibrato","index":0},[]],"links":{"type":"tie"},',
    '"modifiers":[{"type":"bend","pitchAlt":[{"pos":0,"val":1},{"pos":1,"val":"2"}]}]}',
  ];
  const file = await workspaceFile(
    'odd.vld',
    scoreOf({ tracks: trackOf({ beats, patternTicks: 48, refs: [[0, 48]] }) }),
  );
  const score = JSON.parse(await resultOf('wsOpenScore', file, ''));
  const unset = { type: '', staveId: 0, voiceId: 0, posTicks: 0, durTicks: 0 };
  assert.deepEqual(score.tracks[0].patterns[0].beats, [
    unset,
    unset,
    {
      ...{ type: 'chord', staveId: 0, voiceId: 0, posTicks: 24, durTicks: 12 },
      notes: [
        { key: 40, str: 0, acc: '' },
        { key: 0, acc: '' },
        { key: 0, acc: '' },
      ],
    },
    {
      ...{ type: 'rest', staveId: 0, voiceId: 0, posTicks: 36, durTicks: 12 },
      tuplet: { total: 5, space: 2 },
      modifiers: [
        {
          type: 'bend',
          pitchAlt: [
            { pos: 0, val: 1 },
            { pos: 1, val: 0 },
          ],
        },
      ],
      effects: [{ type: 'vibrato', index: 0 }, { type: '' }],
    },
  ]);
});
