'use strict';
// Files that ask for much with few bytes, and large files that are valid: memory and time follow what a file
// holds, within the ceilings that the readers set.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { tempFile } = require('./support/engine');
const { assertOpensWithin, assertScoreWithin } = require('./support/bounded');
const { songBytes } = require('./support/gpsong');
const { gpif, gp7, bcfs, STANDARD_TUNING, fretted } = require('./support/gpif');
const { powerTab } = require('./support/powertab');

const times = (count, make) => Array.from({ length: count }, (_, index) => make(index));
const errorsOf = (report) => report.answers.map(({ error }) => error);

test('a Guitar Pro file of countless rests holds only the beats it has, and fails beyond the ceiling', () => {
  const rest = Buffer.of(0x40, 0x02, 0x00, 0x00, 0x00, 0x00);
  const cases = [
    [150_000, [null, null, null, null]],
    [1_900_000, [null, 'ScoreIOErrRead', 'ScoreIOErrRead']],
  ];
  for (const [count, errors] of cases) {
    const song = { version: '5.00', tracks: [{ bars: [times(count, () => rest)] }] };
    const report = assertOpensWithin(tempFile('rests.gp5', songBytes(song)));
    assert.deepEqual(errorsOf(report), errors, `${count} rests`);
  }
});

test('a Guitar Pro 7 document that names one beat two million times fails before it has built them', () => {
  const guitar = { Name: 'Guitar', Properties: STANDARD_TUNING };
  const once = gpif({ tracks: [guitar], bars: [{ staves: [{ voices: [[{ notes: [fretted(0, 3)] }]] }] }] });
  const document = once
    .replace(/<MasterBar>.*<\/MasterBar>/, (masterBar) => masterBar.repeat(1000))
    .replace('<Beats>0</Beats>', `<Beats>${'0 '.repeat(2000)}</Beats>`);
  const report = assertOpensWithin(tempFile('reused.gp', gp7(document)), { megabytes: 256 });
  assert.deepEqual(errorsOf(report), [null, 'ScoreIOErrRead', 'ScoreIOErrRead']);
});

test('a Power Tab file of many positions and bar lines opens in time linear in its size, or passes the ceiling', () => {
  // Every bar line after the first lies behind every beat, and the guitar changes, tempo markers and endings
  // are all in a section of their own: scans of those lists would find nothing for a long time.
  // 30,000 bars at 300 bpm last under ten hours.
  const [staves, lines] = [12, 30_000];
  const cases = [
    [10_000, [null, null, null, null]],
    [30_000, ['ScoreIOErrRead', 'ScoreIOErrRead', 'ScoreIOErrRead']],
  ];
  for (const [positions, errors] of cases) {
    const voice = times(positions, (index) => ({
      at: 0,
      value: 8,
      notes: [{ string: 1, fret: index % 12 }],
    }));
    const file = powerTab({
      ins: [
        ...times(staves, (staff) => ({ staff, mask: 1 })),
        ...times(lines, () => ({ section: 1, mask: 1 })),
      ],
      tempos: times(lines, () => ({ section: 1, bpm: 300 })),
      endings: times(lines, () => ({ section: 1, at: 1, mask: 1 })),
      sections: [{ staves: times(staves, () => [voice]), lines: times(lines, () => ({ at: 255 })) }],
    });
    const report = assertOpensWithin(tempFile('wide.ptb', file));
    assert.deepEqual(errorsOf(report), errors, `${positions} positions`);
  }
});

test('MusicXML files of 40 and 70 MB open with their part names', () => {
  const note = (index) =>
    `<note><pitch><step>${'CDEFGAB'[index % 7]}</step><octave>${3 + (index % 3)}</octave></pitch>` +
    '<duration>1</duration><voice>1</voice><type>32nd</type><stem>up</stem><beam number="1">continue</beam>' +
    `<notations><technical><string>${1 + (index % 6)}</string><fret>${index % 12}</fret></technical></notations></note>`;
  const measure = times(38, note).join('');
  const parts = ['Lead Guitar', 'Bass'];
  for (const [measures, megabytes] of [
    [4443, 40],
    [7800, 70],
  ]) {
    const text = [
      '<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><part-list>',
      ...parts.map((name, index) => `<score-part id="P${index}"><part-name>${name}</part-name></score-part>`),
      '</part-list><part id="P0"><measure number="1"><attributes><divisions>8</divisions></attributes></measure>',
      ...times(measures, (index) => `<measure number="${index + 2}">${measure}</measure>`),
      '</part><part id="P1"><measure number="1"/></part></score-partwise>',
    ].join('');
    assert.ok(text.length > megabytes * 1e6);
    const report = assertOpensWithin(tempFile('long.musicxml', text));
    assert.deepEqual(report.tracks, parts, `${megabytes} MB`);
  }
});

test('a MusicXML file of a header and 25 million empty elements is read as far as its part list', () => {
  const text = [
    '<?xml version="1.0"?><score-partwise><work><work-title>Song</work-title></work><part-list>',
    '<score-part id="P1"><part-name>Guitar</part-name></score-part></part-list><part id="P1"><measure>',
    '<a/>'.repeat(25e6),
    '</measure></part></score-partwise>',
  ].join('');
  const report = assertScoreWithin(tempFile('empty.musicxml', text), { megabytes: 256 });
  assert.deepEqual(report.tracks, ['Guitar']);
});

// Each case is [name, file name, content, the error of wsOpenScore]; every call is held to the bounds.
function assertOpenErrors(cases) {
  for (const [name, file, content, error] of cases) {
    const report = assertScoreWithin(tempFile(file, content));
    assert.equal(report.answers.find((answer) => answer.name === 'wsOpenScore').error, error, name);
  }
}

const guitar = { Name: 'Guitar', Properties: STANDARD_TUNING };
const noteBar = (bar) => ({ ...bar, staves: [{ voices: [[{ notes: [fretted(0, 3)] }]] }] });
const song = gpif({ tracks: [guitar], bars: [noteBar({})] });
// The song with `nodes` more elements, which the reader passes over.
const filled = (nodes) => song.replace('</GPIF>', `<Filler>${'<a/>'.repeat(nodes)}</Filler></GPIF>`);

test('a bar holds at most 64 beats and 32 whole notes, and a score plays for at most ten hours', () => {
  const gp7Bars = (Time) => gp7(gpif({ tracks: [guitar], bars: times(5, () => noteBar({ Time })) }));
  const gp3Bars = (count, timeSig, tempo) =>
    songBytes({ version: '3.00', tempo, bars: times(count, () => ({ timeSig })), tracks: [{ bars: [] }] });
  assertOpenErrors([
    ['Guitar Pro 7, five bars of 1000000/4', 'bars.gp', gp7Bars('1000000/4'), 'ScoreIOErrRead'],
    ['Guitar Pro 7, five bars of 65/4', 'bars.gp', gp7Bars('65/4'), 'ScoreIOErrRead'],
    ['Guitar Pro 7, five bars of 64/4', 'bars.gp', gp7Bars('64/4'), null],
    ['Guitar Pro 7, five bars of 32/1', 'bars.gp', gp7Bars('32/1'), null],
    ['Guitar Pro 3, 300 bars of 127/1', 'bars.gp3', gp3Bars(300, [127, 1], 2), 'ScoreIOErrRead'],
    ['Guitar Pro 3, 140 bars of 32/1 at 30 bpm: 9.96 hours', 'bars.gp3', gp3Bars(140, [32, 1], 30), null],
    [
      'Guitar Pro 3, 141 bars of 32/1 at 30 bpm: 10.03 hours',
      'bars.gp3',
      gp3Bars(141, [32, 1], 30),
      'ScoreIOErrRead',
    ],
  ]);
});

test('a Guitar Pro 6 sector is read once, and a Guitar Pro document holds no more than Guitar Pro documents do', () => {
  // 29 sectors of document.
  const padded = filled(29_500);
  const again = (numbers) => Array(34).fill(numbers).flat();
  assertOpenErrors([
    [
      'the same 29 sectors listed again and again',
      'again.gpx',
      bcfs([{ text: padded, size: 100e6, listed: again }]),
      'ScoreIOErrDecode',
    ],
    [
      'a document that states more than its sectors hold',
      'stated.gpx',
      bcfs([{ text: padded, size: 100e6 }]),
      null,
    ],
    [
      'a document that fills the sectors its entry can list',
      'full.gpx',
      bcfs([{ text: filled(1_009_000) }]),
      null,
    ],
    ['25 million nodes', 'nodes.gp', gp7(filled(25e6)), 'ScoreIOErrRead'],
    ['2.6 million nodes', 'nodes.gp', gp7(filled(2.6e6)), 'ScoreIOErrRead'],
    ['2.49 million nodes', 'nodes.gp', gp7(filled(2.49e6)), null],
  ]);
});
