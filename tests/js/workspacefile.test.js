'use strict';
// The bytes of a workspace file, made and checked with Node's own zlib.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test } = require('node:test');
const zlib = require('node:zlib');
const { tempFile, resultOf, nodeEnvironment, runInProcess } = require('./support/engine');
const { bankBytes } = require('./support/bank');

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

// Each call on the file, in a process of its own: its error, its seconds and the peak memory of the process.
function callsOn(file) {
  const main = async (vld, file, bank) => {
    const peak = () =>
      1024 * /VmHWM:\s+(\d+)/.exec(require('node:fs').readFileSync('/proc/self/status', 'utf8'))[1];
    const answers = [];
    const call = (name, ...args) =>
      new Promise((resolve) => {
        const start = performance.now();
        vld[`${name}Async`](...args, (error, result) => {
          answers.push({ name, error, seconds: (performance.now() - start) / 1000, peak: peak() });
          resolve(result);
        });
      });
    vld.auInit(bank, '');
    await call('wsReadInfo', file);
    const score = await call('wsOpenScore', file, file);
    const tracks = score === null ? 1 : JSON.parse(score).tracks.length;
    for (let track = 0; track < tracks; track++) await call('wsGetTrackEvents', track);
    await call('wsOpenSession', file, file, '', true);
    vld.auClose();
    console.log(JSON.stringify(answers));
  };
  const env = { SDL_AUDIODRIVER: 'disk', SDL_DISKAUDIOFILE: '/dev/null', SDL_DISKAUDIODELAY: '1' };
  const { status, stdout, stderr } = runInProcess(main, {
    args: [file, tempFile('tiny.sf2', bankBytes())],
    env,
  });
  assert.equal(status, 0, stderr);
  return JSON.parse(stdout.trim().split('\n').at(-1));
}

// A sanitizer's shadow memory and slower code would be measured too.
const underSanitizer = Boolean(nodeEnvironment.LD_PRELOAD);
const MostSeconds = underSanitizer ? 10 : 2;
const MostBytes = 512 * 2 ** 20;

const scoreHead =
  '{"version":1.1,"resolution":48,"totalTicks":0,"info":{"title":"Small"},"bars":[{"timeSig":"4/4"}],' +
  '"mixer":{},"lyrics":[],"chords":[],"sync":[],';
const oneNote =
  '{"type":"chord","staveId":0,"voiceId":0,"posTicks":0,"durTicks":1,"notes":[{"str":0,"key":40}]}';
const track = (ticks) =>
  `{"id":0,"name":"Guitar","type":"lead","staves":[{"id":0,"tuning":[40,45,50,55,59,64],"clefs":[]}],` +
  `"layout":{},"midiBank":0,"midiPreset":25,"patterns":[{"id":0,"name":"","durTicks":1,"beats":[${oneNote}]}],` +
  `"patternRefs":[{"ref":0,"posTicks":0,"durTicks":${ticks},"startTicks":0}]}`;

test('a small file that asks for much is refused, or played, quickly and in little memory', async (t) => {
  const cases = [
    {
      name: '20 million members',
      parts: [scoreHead, '"tracks":[],"settings":[', ['{"a":0,"b":0,"c":0,"d":0,"e":0},', 4e6], '{}]}'],
      errors: ['ScoreIOErrRead', 'ScoreIOErrRead', null, 'ScoreIOErrRead'],
    },
    {
      name: 'a text of 400 MB',
      parts: [scoreHead, '"tracks":[],"settings":{"notes":"', ['x', 400e6], '"}}'],
      errors: ['ScoreIOErrRead', 'ScoreIOErrRead', null, 'ScoreIOErrRead'],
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
    const answers = callsOn(file);
    assert.deepEqual(
      answers.map(({ error }) => error),
      errors,
      name,
    );
    for (const { name: call, seconds, peak } of answers) {
      assert.ok(seconds < MostSeconds, `${name} ${call} took ${seconds} s`);
      if (!underSanitizer) assert.ok(peak < MostBytes, `${name} ${call} took ${peak} bytes`);
    }
    const slowest = Math.max(...answers.map(({ seconds }) => seconds));
    t.diagnostic(
      `${name}: at most ${slowest.toFixed(2)} s, ${(answers.at(-1).peak / 2 ** 20).toFixed(0)} MB`,
    );
  }
});
