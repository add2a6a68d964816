'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { vld, tempFile, resultOf, errorOf } = require('./support/engine');
const { spare } = require('./support/bytes');
const { powerTab, text } = require('./support/powertab');

const open = async (song) => JSON.parse(await resultOf('wsOpenScore', tempFile('song', powerTab(song)), ''));

const play = (at, fret = 0, rest = {}) => ({ at, notes: [{ fret }], ...rest });
const restFor = (at, bars) => ({ at, symbols: [[bars, 0, 0, 0x6a]] });
const lineOf = (positions, rest = {}) => ({ staves: [[positions]], ...rest });
const beatsOf = (track) => track.patterns.flatMap((pattern) => pattern.beats);
const fretsOf = (track) => beatsOf(track).map((beat) => beat.notes?.[0].fret ?? 'rest');

// Each position gets a bar of its own.
async function readBeats(positions, song = {}) {
  const score = await open({ sections: positions.map((position) => lineOf([position])), ...song });
  return beatsOf(score.tracks[0]);
}

test('song and lesson headers', async () => {
  const [title, artist, album, music, words] = ['Title', 'Artist', 'Album', 'Music', 'Words'].map(text);
  const credits = ['-', 'Tabber', '-', 'Rights', '-'.repeat(65535), '-', '-'].map(text);
  const song = (release, authors = 1) => [0, spare(1), title, artist, release, authors, credits];
  const cases = [
    [song([0, spare(1), album, spare(3)], [0, music, words]), 'Title,Artist,Album,Music,Words,Rights,Tabber'],
    [song([1, album, spare(1)]), 'Title,Artist,Album,,,Rights,Tabber'],
    [song([2, album, spare(6)]), 'Title,Artist,Album,,,Rights,Tabber'],
    [song(3), 'Title,Artist,,,,Rights,Tabber'],
    [[1, title, album, spare(3), artist, text('-'), text('Rights')], 'Title,Artist,Album,,,Rights,'],
  ];
  const fields = ['title', 'artist', 'album', 'musicBy', 'lyricsBy', 'copyright', 'transcribedBy'];
  for (const [header, expected] of cases) {
    const { info, tracks } = await open({ header, sections: [lineOf([play(0)])] });
    assert.deepEqual([fields.map((field) => info[field]).join(), tracks.length], [expected, 1]);
  }
});

test('a text is UTF-8, or else Windows-1252, up to its first zero', async () => {
  for (const [name, expected] of [
    ['Caf\xc3\xa9', 'Café'],
    ['Caf\xe9 \x80\x92\x9f', 'Café €’Ÿ'],
    ['Cut\0off', 'Cut'],
    ['x'.repeat(65535), 'x'.repeat(63999)],
  ]) {
    assert.equal(
      (await open({ guitars: [{ name }], sections: [lineOf([play(0)])] })).tracks[0].name,
      expected,
    );
  }
});

test('another version, a cut file and endless rests fail by name', async () => {
  const failureOf = (file) => errorOf('wsOpenScore', tempFile('song', file), '');
  assert.equal(await failureOf(powerTab({ version: 5 })), 'ScoreIOErrVersion');
  assert.equal(await failureOf(powerTab({}).subarray(0, -1)), 'ScoreIOErrRead');
  const rests = Array.from({ length: 250 }, (_, at) => restFor(at, 127));
  const lines = Array.from({ length: 1000 }, (_, i) => ({ at: i % 2 ? 0 : 255 }));
  assert.equal(await failureOf(powerTab({ sections: [lineOf(rests, { lines })] })), 'ScoreIOErrRead');
});

test('a guitar becomes a track with its lowest string first', async () => {
  const guitars = [{ name: 'Lead', preset: 29, volume: 96, pan: 32, capo: 2 }];
  const notes = [{ string: 2, fret: 5 }, { string: 0 }, { string: 6, fret: 1 }];
  const { tracks, mixer } = await open({ guitars, sections: [lineOf([{ notes }])] });
  const [{ name, type, midiPreset, capo, staves }] = tracks;
  assert.deepEqual([name, type, midiPreset, capo], ['Lead', 'lead', 30, 2]);
  assert.deepEqual(staves[0].tuning, [40, 45, 50, 55, 59, 64]);
  assert.deepEqual([mixer.tracks[0].volume, mixer.tracks[0].pan], [0.75, -0.5]);
  assert.deepEqual(
    beatsOf(tracks[0])[0].notes.map(({ key, str = -1 }) => `${key} ${str}`),
    ['62 3', '66 5', '43 -1'],
  );
});

test('a staff is played by the highest guitar of its mask until another comes in', async () => {
  const guitars = ['Silent', 'Second', 'Third'].map((name) => ({ name }));
  const ins = [
    { mask: 0b110 },
    { at: 1, mask: 0 },
    { at: 2, mask: 0b010 },
    { staff: 1, mask: 0b001 },
    { staff: 2, mask: 0b1000 },
  ];
  const staves = [[[play(0, 1), play(1, 2), play(2, 3)]], [[{}]], [[play(0, 8)]], [[play(0, 9)]]];
  const { tracks } = await open({ guitars, ins, sections: [{ staves }, lineOf([play(0, 4)])] });
  assert.deepEqual(
    tracks.map((track) => [track.name, ...fretsOf(track)]),
    [
      ['Second', 3, 4],
      ['Third', 1, 2],
    ],
  );
});

test('bar lines give signatures, signs and tempos, also far along a line', async () => {
  const lines = [
    { at: 8, time: 0x2b, sign: 'Verse' },
    { at: 200, time: 0x81 },
  ];
  const sections = [
    lineOf([play(0, 9), play(1, 1), play(9, 2), play(201, 3)], { start: { at: 1 }, lines }),
    {},
  ];
  const tempos = [{ bpm: 90 }, { at: 8, bpm: 0, feel: 2 }, { at: 199, bpm: 70, feel: 3 }];
  const { bars, tracks } = await open({ sections, tempos });
  assert.deepEqual(
    bars.map(({ timeSig, section, bpm, tripletFeel }) => [timeSig, section, bpm, tripletFeel].join()),
    ['4/4,,90,', '6/8,Verse,120,16', '6/8,,70,8', '4/4,,,'],
  );
  assert.deepEqual(
    beatsOf(tracks[0]).map((beat) => `${beat.posTicks} ${beat.notes[0].fret}`),
    ['0 1', '48 2', '84 3'],
  );
});

test('repeats and endings give the order of play', async () => {
  const bar = (at, line) => ({ at, line, time: (at << 3) | 2 });
  const orderOf = async (start, lines, rest, endings) => {
    const { bars } = await open({ sections: [lineOf([play(0)], { start, lines, ...rest })], endings });
    return bars.map(({ timeSig }) => parseInt(timeSig) - 1).join('');
  };
  assert.equal(await orderOf(bar(0), [bar(1, 0x60), bar(2, 0x83)]), '01112');
  assert.equal(await orderOf(bar(0, 0x60), [bar(1)], { endLine: 0x82 }), '0101');
  assert.equal(await orderOf(bar(0, 0x60), [bar(1), bar(2, 0x83)], {}, [{ at: 1, mask: 0b11 }]), '010102');
  // A repeat opens before the first bar of a multi-bar rest and closes after the last.
  const rested = (bars) => ({ staves: [[[play(0), restFor(1, bars)]]] });
  assert.equal(await orderOf(bar(0), [bar(1, 0x60), bar(2, 0x83)], rested(3)), '01111111112');
  assert.equal(await orderOf(bar(0, 0x60), [bar(1)], { endLine: 0x82, ...rested(2) }), '011011');
});

test('a multi-bar rest counts once however many staves and voices show it', async () => {
  const staves = [[[restFor(0, 2), play(2), restFor(4, 2)], [restFor(0, 4)]], [[restFor(0, 3)]]];
  const { bars, tracks } = await open({
    ins: [{ mask: 1 }, { staff: 1, mask: 1 }],
    sections: [{ staves, lines: [{ at: 1 }, { at: 3 }] }],
  });
  assert.equal(bars.length, 4 + 1 + 2);
  assert.equal(beatsOf(tracks[0]).find((beat) => beat.notes).posTicks, 4 * 48);
});

test('durations and kinds of beat', async () => {
  const beats = await readBeats([
    { value: 4, flags: 0x100 },
    play(0, 0, { value: 4, flags: 0x300 }),
    play(0, 0, { value: 8, grouping: 0x11 }),
    play(0, 0, { value: 8, grouping: 0x09, flags: 0x1000000 }),
  ]);
  const kinds = beats.map(({ type, durTicks }) => `${type} ${durTicks}`);
  assert.deepEqual(kinds, ['rest 18', 'chord 21', 'chord 4', 'grace 6']);
});

test('techniques of positions and notes', async () => {
  const note = (flags, ...symbols) => ({ notes: [{ flags, symbols }] });
  const bend = (amount, shape) => note(0, [amount << 4, 0, shape << 4, 0x65]);
  const cases = [
    [{ flags: 0x0820_3000 }, 'brush dn, vibrato, palmMute, letRing'],
    [{ flags: 0x0000_48ff }, 'brush up, vibrato'],
    [
      {
        symbols: [
          [4, 0, 1, 0x63],
          [4, 0, 7, 0x63],
        ],
      },
      'whammy dive 2',
    ],
    [note(0x40, [0, 3, 2, 0x64]), 'slide outDn, slide inDn, harmonic natural'],
    [note(0, [0, 4, 1, 0x64]), 'slide outUp, slide inUp'],
    [bend(4, 1), 'bend bendRel 1'],
    [bend(0, 7), 'bend ghostRel 1'],
    [bend(8, 8), ''],
    [bend(0, 3), 'bend ghost 2'],
    [note(0x82, [0, 2, 0, 0x64]), 'dead, ghost'],
    [note(0x08), 'slide'],
    [note(0), 'hopo'],
    [note(0x01), 'tie'],
  ];
  const describe = ({ modifiers = [], effects = [], links = [], notes = [{}] }) =>
    [...modifiers, ...effects, ...links]
      .map(({ type, subType, alter }) => [type, subType, alter].filter(Boolean).join(' '))
      .concat(['dead', 'ghost'].filter((flag) => notes[0][flag]))
      .join(', ');
  assert.deepEqual(
    (await readBeats(cases.map(([position]) => position))).map(describe),
    cases.map(([, expected]) => expected),
  );
});

test('a release recalls the bend of a staff that nobody plays', async () => {
  const bend = (amount) => ({ notes: [{ symbols: [[amount << 4, 0, 0x70, 0x65]] }] });
  const [beat] = await readBeats([], {
    ins: [{ staff: 1, mask: 1 }],
    sections: [{ staves: [[[bend(4)]], [[bend(0)]]] }],
  });
  assert.equal(beat.modifiers[0].alter, 1);
});

test('a whammy dive of no depth has no negative zero, which would not survive a save', async () => {
  const [beat] = await readBeats([play(0, 0, { symbols: [[0, 0, 1, 0x63]] })]);
  assert.equal(beat.modifiers[0].pitchAlt[1].val, 0);
});

test('the bass score joins the guitar score at a common resolution', async () => {
  const bass = {
    guitars: [{ name: 'Bass', volume: 64, tuning: [43, 38, 33, 28] }],
    sections: [lineOf([play(0)]), lineOf([play(0, 0, { value: 32 })])],
  };
  const guitar = {
    guitars: [{ name: 'Lead', volume: 96 }],
    sections: [lineOf([play(0, 0, { grouping: 0x23 })]), {}],
  };
  const summary = ({ resolution, totalTicks, bars, tracks, mixer }) => [
    [resolution, totalTicks, ...bars.map((bar) => bar.posTicks)],
    ...tracks.map((track) => [track.name, mixer.tracks[track.id].volume, beatsOf(track).at(-1).durTicks]),
  ];
  assert.deepEqual(summary(await open({ ...guitar, bass })), [
    [480, 960, 0, 480],
    ['Lead', 0.75, 384],
    ['Bass', 0.5, 15],
  ]);

  // A rest raises the resolution of the guitar score without making a track.
  const sections = [lineOf([{ grouping: 0x23 }])];
  assert.deepEqual(summary(await open({ sections, bass })), [
    [480, 960, 0, 480],
    ['Bass', 0.5, 15],
  ]);

  const header = JSON.parse(vld.wsReadInfo(tempFile('song', powerTab({ ...guitar, bass }))));
  assert.deepEqual(
    header.tracks.map((track) => track.layout),
    [{ notation: 'tab', chordsRef: 0, lyricsRef: 0 }, { notation: 'tab' }],
  );
});
