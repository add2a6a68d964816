'use strict';
// The bytes of a workspace file, made and checked with Node's own zlib.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test } = require('node:test');
const zlib = require('node:zlib');
const { tempFile, resultOf } = require('./support/engine');
const { assertOpensWithin, assertScoreWithin } = require('./support/bounded');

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
const track = (ticks, beat = oneNote) =>
  `{"id":0,"name":"Guitar","type":"lead","staves":[{"id":0,"tuning":[40,45,50,55,59,64],"clefs":[]}],` +
  `"layout":{},"midiBank":0,"midiPreset":25,"patterns":[{"id":0,"name":"","durTicks":1,"beats":[${beat}]}],` +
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
      name: 'one beat played 4.9 million times',
      parts: [scoreHead, `"tracks":[${track(4.9e6)}],"settings":{}}`],
      errors: [null, null, 'ScoreIOErrRead', 'ScoreIOErrRead'],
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

// A chord of `notes` notes on a tick, with an effect of that name.
function chord(notes, effect = '') {
  const keys = Array.from({ length: notes }, (_, index) => `{"str":${index},"key":${40 + index}}`);
  const effects = effect ? `"effects":[{"type":"${effect}"}],` : '';
  return `{"type":"chord","staveId":0,"voiceId":0,"posTicks":0,"durTicks":1,${effects}"notes":[${keys}]}`;
}

test('a small file that plays millions of events, or long names on many, costs what the ceilings allow', async () => {
  // A beat on each tick, 192 to a bar, in bars enough for all: two million take six hours.
  const played = (ticks, beat) => [
    scoreHead
      .replace('"resolution":48', '"resolution":192')
      .replace('"bars":[{"timeSig":"4/4"}]', `"bars":[{"timeSig":"4/4"}${',{}'.repeat(ticks / 192)}]`),
    `"tracks":[${track(ticks, beat)}],"settings":{}}`,
  ];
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
