'use strict';
// Guitar Pro 6 and 7 files.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { vld, tempFile, resultOf, errorOf } = require('./support/engine');
const { xml, gpif, tuning, STANDARD_TUNING, fretted, gp6, gp7, bcfs, bcfz } = require('./support/gpif');

const open = async (file) => JSON.parse(await resultOf('wsOpenScore', tempFile('song', file), ''));
const failureOf = (file) => errorOf('wsOpenScore', tempFile('song', file), '');

const guitar = { Name: 'Guitar', Properties: STANDARD_TUNING };
const barOf = (beats, rest = {}) => ({ staves: [{ voices: [beats] }], ...rest });
const play = (fret) => ({ notes: [fretted(0, fret)] });
const beatsOf = (track) => track.patterns.flatMap((pattern) => pattern.beats);
const keysOf = (track) => beatsOf(track).flatMap((beat) => beat.notes?.map((note) => note.key) ?? []);
const titled = (Title) => gpif({ Score: { Title }, tracks: [] });

async function readBeats(beats, { track = guitar, container = gp6 } = {}) {
  const score = await open(container(gpif({ tracks: [track], bars: beats.map((beat) => barOf([beat])) })));
  return beatsOf(score.tracks[0]);
}

// Such as "slide outDn 1": type, sub-type and note of each modifier, effect and link.
function techniquesOf({ modifiers = [], effects = [], links = [] }) {
  const name = ({ type, subType, index }) => [type, subType, index].filter((x) => x !== undefined).join(' ');
  return [...modifiers, ...effects, ...links].map(name);
}

test('the document is found among the files of a container, plain or compressed', async () => {
  const title = 'Long '.repeat(2000);
  const image = bcfs([
    { text: titled('A folder'), type: 1 },
    { text: titled('Another file'), name: 'score.gpif2' },
    { text: `${titled(title)}<beyond its size`, size: titled(title).length },
  ]);
  assert.equal((await open(image)).info.title, title);

  const chunks = [];
  for (let at = 0; at < image.length; at += chunks.at(-1).length) {
    const ahead = image.subarray(at, at + 20);
    const repeats = at >= 35 && image.subarray(at - 35, at - 15).equals(ahead);
    chunks.push(repeats ? { distance: 35, length: 20 } : ahead.subarray(0, 3));
  }
  assert.equal((await open(bcfz(chunks))).info.title, title);
  assert.equal(
    (await open(bcfz([...chunks, { distance: 0x7fff, length: 0 }]).subarray(0, -3))).info.title,
    title,
  );
});

test('an archive may keep its sizes and offsets in Zip64 fields', async () => {
  for (const wide of [['size', 'packedSize', 'offset'], ['size', 'packedSize'], ['offset']]) {
    assert.equal((await open(gp7(titled('Wide'), { wide }))).info.title, 'Wide', wide.join());
  }
});

test('damaged files and files that ask for too much fail by name', async () => {
  const many = (count) => '0 '.repeat(count);
  const endless = xml({
    GPIF: {
      Tracks: { Track: '' },
      MasterBars: { MasterBar: { Bars: 0 } },
      Bars: { Bar: { Voices: many(5000) } },
      Voices: { Voice: { Beats: many(5000) } },
      Beats: { Beat: { Notes: many(200) } },
    },
  });
  const wrongChecksum = gp7(titled('x'));
  wrongChecksum[14] ^= 1;
  wrongChecksum[wrongChecksum.indexOf('PK\x01\x02') + 16] ^= 1;
  const cases = {
    ScoreIOErrDecode: {
      'unknown magic': 'BCFX and some more',
      'no document': bcfs([{ name: 'misc.xml', text: 'x' }]),
      'negative size': bcfs([{ text: 'x', size: -1 }]),
      'huge size': bcfs([{ text: 'x', size: 2e9 }]),
      'copy from before the start': bcfz([{ distance: 9, length: 9 }]),
      'compression bomb': bcfz(Array(70000).fill({ distance: 0, length: 0x7fff })),
    },
    ScoreIOErrRead: {
      'missing sector': gp6(titled('x')).subarray(0, -1),
      'broken XML': gp6('<GPIF><Score></GPIF>'),
      'broken archive': gp7(titled('x')).subarray(0, -10),
      'entry in other case': gp7(titled('x'), { name: 'Content/Score.gpif' }),
      'wrong checksum': wrongChecksum,
      'huge entry': gp7(titled('x'), { size: 2e9 }),
      'huge wide entry': gp7(titled('x'), { size: 2e9, wide: ['size'] }),
      'more elements than any song has': gp7(`<GPIF>${'<a/>'.repeat(26e6)}</GPIF>`),
      'huge id': gp7(xml({ GPIF: { Notes: { Note: { $id: 2e9 } } } })),
      'ids that multiply': gp7(endless),
      'countless endings': gp7(gpif({ tracks: [guitar], bars: [{ AlternateEndings: many(1000) }] })),
      'countless notes': gp7(gpif({ tracks: [guitar], bars: [barOf([{ Notes: many(1000) }])] })),
    },
  };
  for (const [error, files] of Object.entries(cases)) {
    for (const [name, file] of Object.entries(files)) assert.equal(await failureOf(file), error, name);
  }
});

test('texts are joined from their pieces and made valid UTF-8', async () => {
  const Score = {
    Title: '<![CDATA[]]>\n<![CDATA[Two]]> pieces',
    Artist: 'Bad \xff byte',
    Album: 'Bad &#xD800; reference',
    Tabber: 'Caf\xc3\xa9',
    Copyright: 'Mine',
  };
  const { info } = await open(gp7(Buffer.from(gpif({ Score, tracks: [] }), 'latin1')));
  assert.deepEqual(
    [info.title, info.artist, info.album, info.transcribedBy, info.copyright],
    ['Two pieces', "Bad ' byte", "Bad ' reference", 'Café', 'Mine'],
  );
});

test('the header has the tracks and the resolution, but no bars', async () => {
  const rhythm = { NoteValue: '32nd', AugmentationDot: { $count: 2 } };
  const file = tempFile('song', gp6(gpif({ tracks: [guitar], bars: [barOf([{ rhythm }])] })));
  const { resolution, tracks, bars } = JSON.parse(vld.wsReadInfo(file));
  assert.deepEqual([resolution, tracks.map((track) => track.name), bars], [384, ['Guitar'], []]);
});

function describeTrack({ type, layout, staves, midiPreset, transpose = 0, capo = 0 }) {
  const clefs = staves.map(({ clefs, tuning = [] }) => [clefs[0].type, ...tuning].join(' '));
  return [type, layout.notation, clefs, midiPreset, transpose, capo];
}

test('Guitar Pro 6 tracks', async () => {
  const RSE = (Parameters) => ({ ChannelStrip: { Parameters } });
  const Properties = tuning('40 45');
  const score = await open(
    gp6(
      gpif({
        tracks: [
          {
            Properties: { ...Properties, CapoFret: { Fret: 3 } },
            GeneralMidi: { Program: 29 },
            PartSounding: { TranspositionPitch: -12 },
            RSE: RSE(`${'1 '.repeat(11)}0.25 0.123456`),
          },
          { Properties: tuning('28 33'), RSE: RSE('0 '.repeat(12)) },
          { Properties, Instrument: { $ref: 'a-piano-gs' } },
          { Properties, Instrument: { $ref: '2Mrcs' } },
          { Properties, GeneralMidi: { $table: 'Percussion', Program: 5 } },
        ],
      }),
    ),
  );
  assert.deepEqual(score.tracks.map(describeTrack), [
    ['lead', 'tab', ['treble 40 45'], 30, -12, 3],
    ['bass', 'tab', ['bass 28 33'], 1, 0, 0],
    ['standard', 'standard', ['percussion', 'bass'], 1, 0, 0],
    ['standard', 'standard', ['treble 40 45', 'treble 40 45'], 1, 0, 0],
    ['drum', 'drum', ['percussion'], 1, 0, 0],
  ]);
  const [first, second] = score.mixer.tracks;
  assert.deepEqual([first.pan, first.volume, second.pan, second.volume], [-0.5, 0.1235, 0, 1]);
});

test('Guitar Pro 7 tracks', async () => {
  const staves = (...lists) => ({ Staff: lists.map((Properties) => ({ Properties })) });
  const tracks = [
    {
      Staves: staves(tuning('40 45')),
      Transpose: { Octave: -1, Chromatic: 2 },
      Sounds: { Sound: [{ MIDI: { Program: 29 } }, { MIDI: { Program: 3 } }] },
    },
    { Staves: staves(tuning('40'), { ...tuning('28'), CapoFret: { Fret: 2 } }) },
    { Staves: staves(tuning('40')), InstrumentSet: { Type: 'drumKit' } },
    { Name: 'No staff' },
  ];
  assert.deepEqual((await open(gp7(gpif({ tracks })))).tracks.map(describeTrack), [
    ['lead', 'tab', ['treble 40 45'], 30, -10, 0],
    ['standard', 'standard', ['treble 40', 'bass 28'], 1, 0, 2],
    ['drum', 'drum', ['percussion'], 1, 0, 0],
    ['standard', 'standard', ['percussion'], 1, 0, 0],
  ]);
});

test('master bars carry signature, key, section, feel and tempo', async () => {
  const tempo = (Bar, Value) => ({ Type: 'Tempo', Bar, Value });
  const bars = [
    { Time: '3/4', Key: { AccidentalCount: -3, Mode: 'Minor' }, Section: { Letter: 'A', Text: 'Intro' } },
    { Key: { AccidentalCount: 2, Mode: 'Major' }, TripletFeel: 'Triplet8th' },
    { TripletFeel: 'Dotted16th' },
    ...Array(4).fill({}),
  ];
  const automations = [
    ...['100.5 1', '100 2', '100 3', '100 4', '100 5', '100 9'].map((value, bar) => tempo(bar, value)),
    ...[tempo(6, ''), tempo(7, '60'), tempo(-1, '60'), { ...tempo(6, '60'), Type: 'Volume' }],
  ];
  const score = await open(gp7(gpif({ tracks: [guitar], bars, automations })));
  const column = (name) => score.bars.map((bar) => bar[name]);
  assert.deepEqual(column('bpm'), [50, 100, 150, 200, 300, 100, undefined]);
  assert.deepEqual(column('tripletFeel').slice(0, 4), [undefined, 8, 16, undefined]);
  assert.deepEqual(column('key').slice(0, 2), [
    { acc: -3, mode: 'm' },
    { acc: 2, mode: '' },
  ]);
  assert.deepEqual(
    [score.bars[0].letter, score.bars[0].section, score.bars[1].timeSig],
    ['A', 'Intro', '3/4'],
  );
});

test('repeats, endings and jumps give the order of play', async () => {
  const [start, end] = [{ $start: true }, ($count) => ({ $end: true, $count })];
  const cases = [
    ['0121212', [{}, { Repeat: start }, { Repeat: end(3) }]],
    ['01', [{ Repeat: { $end: 'True', $count: 2 } }, { Repeat: { $end: true } }]],
    ['010102', [{ Repeat: start }, { AlternateEndings: '1 2', Repeat: end(3) }, { AlternateEndings: '3' }]],
    [
      '0123124',
      [
        {},
        { Directions: { Target: 'Segno' } },
        { Directions: { Jump: ['Unheard of', 'DaCoda'] } },
        { Directions: { Jump: 'DaSegnoAlCoda' } },
        { Directions: { Target: 'Coda' } },
      ],
    ],
  ];
  for (const [order, marks] of cases) {
    const bars = marks.map((mark, i) => ({ ...mark, Time: `${i + 1}/4` }));
    const score = await open(gp7(gpif({ tracks: [guitar], bars })));
    assert.equal(score.bars.map((bar) => parseInt(bar.timeSig) - 1).join(''), order);
  }
});

test('staff bars go to their track, staff and voice, with their clefs', async () => {
  const tracks = [{ ...guitar, Instrument: { $ref: '2Mrcs' } }, guitar];
  const low = { Clef: 'F4', Ottavia: '8vb' };
  const staves = [
    { voices: [null, [play(1)], null, [play(2)]] },
    { voices: [[play(3)]] },
    { voices: [[play(4)]] },
    { voices: [[play(5)]] },
  ];
  const score = await open(gp6(gpif({ tracks, bars: [{ staves }, { staves: [low] }, { staves: [low] }] })));
  const placed = (track) =>
    beatsOf(track).map((beat) => `${beat.staveId} ${beat.voiceId} ${beat.notes[0].fret}`);
  assert.deepEqual(score.tracks.map(placed), [['0 0 1', '0 1 2', '1 0 3'], ['0 0 4']]);
  assert.deepEqual(score.tracks[0].staves[0].clefs, [
    { type: 'treble', barId: 0 },
    { type: 'bass', barId: 1, annotation: '8vb' },
  ]);
});

test('a simile bar plays the bar that it repeats', async () => {
  const marks = ['Simple', undefined, 'FirstOfDouble', 'SecondOfDouble', 'Simple', 'Simple'];
  const bars = marks.map((SimileMark, fret) => ({ staves: [{ SimileMark, voices: [[play(fret)]] }] }));
  assert.deepEqual(
    keysOf((await open(gp6(gpif({ tracks: [guitar], bars })))).tracks[0]),
    [40, 41, 40, 41, 41, 41],
  );
});

test('rhythms, kinds of beat, dynamics and free text', async () => {
  const beats = await readBeats([
    { rhythm: { NoteValue: 'Quarter', AugmentationDot: { $count: 1 } }, GraceNotes: '' },
    { ...play(0), rhythm: { NoteValue: 'Eighth', PrimaryTuplet: { $num: 3, $den: 2 } }, Dynamic: 'MF' },
    { ...play(0), rhythm: { NoteValue: '16th' }, GraceNotes: 'BeforeBeat', FreeText: 'Slowly' },
    { ...play(0), rhythm: { NoteValue: 'Unheard of' }, Arpeggio: 'Down' },
  ]);
  const kinds = beats.map(({ type, durTicks }) => `${type} ${durTicks}`);
  assert.deepEqual(kinds, ['rest 18', 'chord 4', 'grace 3', 'chord 12']);
  assert.deepEqual([beats[1].dynamics, beats[2].words, beats[3].stroke], ['mf', 'Slowly', 3]);
});

test('techniques of beats and notes', async () => {
  const onNote = (Properties, rest) => ({
    notes: [fretted(1, 0), { ...fretted(0, 0, Properties), ...rest }],
  });
  const slide = (Flags) => onNote({ Slide: { Flags } });
  const cases = [
    [
      { Fadding: 'VolumeSwell', Wah: 'Closed', Tremolo: '1/4' },
      ['volume inOut', 'wah close', 'tremolo 16th'],
    ],
    [{ Fadding: 'None', Tremolo: '1/8', Arpeggio: 'Up' }, ['tremolo 32nd', 'arpeggio up']],
    [
      {
        Properties: {
          VibratoWTremBar: {},
          Brush: { Direction: 'Up' },
          PickStroke: {},
          Popped: {},
          Slapped: {},
        },
      },
      ['slap', 'pop', 'pick dn', 'brush up', 'vibrato tremolo'],
    ],
    [
      onNote({ Tapped: {} }, { Accent: 12, Ornament: 'LowerMordent' }),
      ['accent 1', 'mordent lower 1', 'tap 1'],
    ],
    [onNote({ HarmonicType: { HType: 'Natural' } }, { Accent: 4 }), ['marcato 1', 'harmonics natural 1']],
    [onNote({ HarmonicType: { HType: 'Pinch' } }, { Accent: 1 }), ['staccato 1', 'harmonics artificial 1']],
    [onNote({ PalmMuted: {} }, { Vibrato: 'Wide', LetRing: '' }), ['vibrato 1', 'letRing 1', 'palmMute 1']],
    [slide(4 + 16), ['slide outDn 1', 'slide inUp 1']],
    [slide(8 + 32), ['slide outUp 1', 'slide inDn 1']],
    // A slide and a hammer-on end up on the note that they lead to.
    [slide(2), []],
    [onNote({ HopoOrigin: {} }), ['slide 1']],
    [onNote({}, { Tie: { $origin: true, $destination: false } }), ['hopo 1']],
    [onNote({}, { Tie: { $destination: true } }), ['tie 1']],
  ];
  const beats = await readBeats(cases.map(([beat]) => beat));
  assert.deepEqual(
    beats.map(techniquesOf),
    cases.map(([, techniques]) => techniques),
  );
});

test('notes by string or by pitch', async () => {
  const marks = { LeftFingering: 'M', RightFingering: 'P', AntiAccent: 'Normal' };
  const notes = [
    { ...fretted(0, 3, { Muted: {}, TransposedPitch: { Pitch: { Accidental: '#' } } }), ...marks },
    fretted(9, 3, { Element: { Element: 1 } }),
    { Properties: { Tone: { Step: 9 }, Octave: { Number: 4 } } },
  ];
  const track = { Properties: { ...STANDARD_TUNING, CapoFret: { Fret: 2 } } };
  const [beat] = await readBeats([{ notes }], { track });
  assert.deepEqual(beat.notes, [
    { key: 45, str: 0, fret: 3, lf: 2, rf: 0, ghost: true, dead: true, acc: '#' },
    { key: 5, str: 9, fret: 3, acc: '' },
    { key: 57, acc: '' },
  ]);
});

test('Guitar Pro 6 drum notes go through the map of their kit', async () => {
  const hit = ([Element, Variation]) => ({
    Accent: 8,
    Properties: { Element: { Element }, Variation: { Variation } },
  });
  const notes = [[1, 2], [3, 2], [10, 2], [17, 0], [1, 3], [1]].map(hit);
  for (const [$ref, keys] of [
    ['drmkt', [37, 0, 46, 0, 0, 0]],
    ['conbon', [60, 62, 0, 0, 0, 0]],
    ['other', [0, 0, 0, 0, 0, 0]],
  ]) {
    const track = { Instrument: { $ref }, GeneralMidi: { $table: 'Percussion' } };
    const [beat] = await readBeats([{ notes }], { track });
    assert.deepEqual([beat.notes.map((note) => note.key), techniquesOf(beat)], [keys, []]);
  }
});

test('Guitar Pro 7 drum notes take the key of their articulation', async () => {
  const piece = (...keys) => ({
    Articulations: { Articulation: keys.map((OutputMidiNumber) => ({ OutputMidiNumber })) },
  });
  const Elements = { Element: [piece(38, undefined), piece(42, 46)] };
  const notes = [3, 0, 1, 4, -1, undefined].map((InstrumentArticulation) => ({
    ...fretted(0, 92),
    InstrumentArticulation,
  }));
  for (const [Type, keys] of [
    ['drumKit', [46, 38, 92, 92, 92, 92]],
    ['piano', [92, 92, 92, 92, 92, 92]],
  ]) {
    const [beat] = await readBeats([{ notes }], {
      track: { InstrumentSet: { Type, Elements } },
      container: gp7,
    });
    assert.deepEqual(
      beat.notes.map((note) => note.key),
      keys,
    );
  }
});

test('bend and whammy curves', async () => {
  const values = ['OriginValue', 'MiddleValue', 'DestinationValue'];
  const names = [...values, 'OriginOffset', 'MiddleOffset1', 'MiddleOffset2', 'DestinationOffset'];
  const curve = (prefix, numbers) =>
    Object.fromEntries(numbers.map((Float, i) => [prefix + names[i], { Float }]));
  const bend = (...numbers) => ({ notes: [fretted(0, 0, { Bended: {}, ...curve('Bend', numbers) })] });
  const whammy = (...numbers) => ({ Properties: { WhammyBar: {}, ...curve('WhammyBar', numbers) } });
  const _ = undefined;
  const cases = [
    [bend(0, _, 100.7, _, _, _, 50), 'bend 1: 0 0, 0.5 1, 0.5 2, 1 2'],
    [bend(0, 100, 0, 0, 30, 60, 100), 'bendRel 1: 0 0, 0.3 2, 0.6 2, 1 0'],
    [bend(100, _, 100, 20), 'ghost 1: 0 2, 1 2'],
    [bend(50, -25, 0, 20, 40, 40, 99), 'ghostRel 0.5: 0 1, 0.2 1, 0.4 0.5, 0.99 0'],
    [whammy(0, _, -100), 'dive 0: 0 0, 0.5 -1, 1 -2'],
    [whammy(0, -50, 0), 'dip 0: 0 0, 0.5 -1, 1 0'],
    [whammy(-50, -50, 0), 'return 0: 0 -1, 0.5 -1, 1 0'],
    [whammy(0, 50, 0), 'invDip 0.5: 0 0, 0.5 1, 1 0'],
  ];
  const describe = ({ modifiers: [{ subType, alter = 0, pitchAlt }] }) =>
    `${subType} ${alter}: ${pitchAlt.map(({ pos, val }) => `${pos} ${val}`).join(', ')}`;
  assert.deepEqual(
    (await readBeats(cases.map(([beat]) => beat))).map(describe),
    cases.map(([, expected]) => expected),
  );
});

test('chord diagrams are found by the plain text of their id, and lyrics start at their bar', async () => {
  const Diagram = {
    $baseFret: 5,
    Fret: [0, 2].map(($fret, $string) => ({ $string, $fret })),
    Fingering: { Position: ['None', 'Ring'].map(($finger, $string) => ({ $string, $finger })) },
  };
  const Item = [
    { $id: 1, $name: 'Unused' },
    { $id: "it's", $name: 'Am', Diagram },
  ];
  const track = {
    Properties: { ...STANDARD_TUNING, DiagramCollection: { Items: { Item } } },
    Lyrics: { Line: [{ Text: '' }, { Text: 'Hel-lo', Offset: 1 }] },
  };
  const bars = ["it's", "7' or '1'='1", '7'].map((Chord) => barOf([{ ...play(0), Chord }]));
  const { chords, lyrics } = await open(gp6(gpif({ tracks: [track], bars })));
  const frets = [
    { str: 0, fret: 0 },
    { str: 1, fret: 7, finger: 3 },
  ];
  assert.deepEqual(chords[0].chordDefs, [{ id: 0, name: 'Am', frets, baseFret: 5 }]);
  assert.deepEqual(
    lyrics[0].lines.map((line) => `${line.posTicks} ${line.words[0].text}`),
    ['48 Hel-', '96 lo'],
  );
});
