'use strict';
// Calls in the orders in which an application may make them, each run in a process of its own.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { tempFile, runInProcess } = require('./support/engine');
const { bankBytes } = require('./support/bank');
const { writeSong } = require('./support/gpsong');
const { sine, wavFile } = require('./support/sound');
const { makeTune } = require('./support/tune');

// What the child printed as `report …`, and its log lines without their times.
function run(main, args) {
  const { stdout, stderr, status } = runInProcess(main, { args, env: { SDL_AUDIODRIVER: 'dummy' } });
  const line = stdout.split('\n').find((text) => text.startsWith('report '));
  assert.ok(line, `the process ended without a report (${status}): ${stderr}`);
  const log = stdout
    .split('\n')
    .filter((text) => text.startsWith('['))
    .map((text) => text.slice(22));
  return { ...JSON.parse(line.slice('report '.length)), log };
}

test('a step of an export that never began, or that another export ended, fails and says why', () => {
  const recording = tempFile('order.wav', wavFile([sine(440, 3 * 44100)]));
  const score = writeSong(tempFile('order.gp5'), makeTune({ bars: 4 }).song);
  const [first, second] = [tempFile('first.mp3'), tempFile('second.mp3')];
  const report = run(
    async (vld, bank, recording, score, first, second) => {
      const heard = [];
      vld.setErrorCallback((name) => heard.push(name));
      // The error callback's mailbox holds one message: each is heard before the next failure.
      const settle = () => new Promise(setImmediate);
      vld.auInit(bank, '');
      const steps = { neverBegun: vld.auEncodeNextSynthFrame() };
      await settle();
      vld.auInitEncoder(recording, first, 0, 0);
      steps.first = vld.auEncodeNextFrame();
      vld.auInitSynthEncoder(score, second, 0, 0);
      steps.ended = vld.auEncodeNextFrame();
      await settle();
      steps.endedAsync = await new Promise((resolve) =>
        vld.auEncodeNextFrameAsync((error, frames) => resolve({ error, frames })),
      );
      steps.other = vld.auEncodeNextSynthFrame();
      vld.auCloseSynthEncoder();
      await settle();
      console.log(`report ${JSON.stringify({ steps, heard })}`);
      vld.auClose();
    },
    [tempFile('order.sf2', bankBytes()), recording, score, first, second],
  );
  assert.deepEqual(report.steps, {
    neverBegun: null,
    first: 4368,
    ended: null,
    endedAsync: { error: 'UnknownError', frames: null },
    other: 4368,
  });
  assert.deepEqual(report.heard, ['UnknownError', 'UnknownError', 'UnknownError']);
  assert.deepEqual(
    report.log.filter((line) => !line.includes('occured while calling')),
    [
      '[error] No score export is running.',
      `[warn] The recording export to ${first} ends unfinished, as a score export begins`,
      '[error] No recording export is running.',
      '[error] No recording export is running.',
    ],
  );
});

test('a cancel made after a cancelled sync has stopped, before its answer, ends the next sync', () => {
  const long = makeTune({ bars: 200, notesPerBar: 16, rate: 22050 });
  const short = makeTune({ bars: 16, rate: 22050 });
  const report = run(
    async (vld, score, longRecording, shortRecording) => {
      vld.wsOpenScore(score, '');
      const sync = (recording, progress = () => {}) =>
        new Promise((resolve) =>
          vld.wsAutoSyncAsync(recording, (error, result) => resolve(JSON.parse(result).points), progress),
        );
      let started;
      const first = sync(longRecording, () => started());
      await new Promise((resolve) => (started = resolve));
      vld.wsCancelAutoSync();
      // A plain workspace call returns once the first has stopped, and its answer waits for this thread.
      vld.wsGetSync();
      const second = sync(shortRecording);
      vld.wsCancelAutoSync();
      console.log(`report ${JSON.stringify({ first: await first, second: await second })}`);
    },
    [
      writeSong(tempFile('cancel.gp5'), short.song),
      tempFile('cancel-long.wav', wavFile([long.signal], 22050)),
      tempFile('cancel-short.wav', wavFile([short.signal], 22050)),
    ],
  );
  assert.deepEqual([report.first, report.second], [[], []]);
});

test('tags of a file that cannot be read are null, with the reason in the log and the error callback', () => {
  const missing = tempFile('missing/song.mp3');
  const foreign = tempFile('notes.txt', 'This is no recording.');
  const report = run(
    async (vld, missing, foreign) => {
      const heard = [];
      vld.setErrorCallback((name) => heard.push(name));
      const answers = [vld.auGetTags(missing)];
      answers.push(
        await new Promise((resolve) => vld.auGetTagsAsync(foreign, (...answer) => resolve(answer))),
      );
      await new Promise(setImmediate);
      console.log(`report ${JSON.stringify({ answers, heard })}`);
    },
    [missing, foreign],
  );
  assert.deepEqual(report.answers, [null, ['AudioErrDecode', null]]);
  assert.deepEqual(report.heard, ['AudioErrRead', 'AudioErrDecode']);
  assert.deepEqual(report.log, [
    `[error] There is no file to read tags from at ${missing}`,
    '[error] An audio error occured while calling auGetTags. (AudioErrRead)',
    `[error] The file at ${foreign} is of no format that holds tags`,
    '[error] An audio error occured while calling auGetTags. (AudioErrDecode)',
  ]);
});

test('a call given a recording that is not there says so in the log', () => {
  const missing = tempFile('missing/take.mp3');
  const score = writeSong(tempFile('named.gp5'), makeTune({ bars: 4 }).song);
  const calls = [
    ['wsOpenSession', score, '', missing, false],
    ['wsAutoSync', missing],
    ['wsSetSyncPointsForAudio', '[]', missing],
    ['wsGetChecksum', missing],
    ['auSaveArtwork', missing, `${missing}.jpg`],
  ];
  const { logged } = run(
    (vld, score, calls, file) => {
      const fs = require('node:fs');
      vld.initLog(file, 'warn');
      const logged = {};
      for (const [name, ...args] of calls) {
        vld.wsOpenScore(score, '');
        fs.writeFileSync(file, '');
        vld[name](...args);
        logged[name] = fs.readFileSync(file, 'utf8');
      }
      console.log(`report ${JSON.stringify({ logged })}`);
    },
    [score, calls, tempFile('missing.log')],
  );
  for (const [name] of calls) assert.match(logged[name], new RegExp(`\\[error\\] .* at ${missing}\n`), name);
});
