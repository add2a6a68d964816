'use strict';
// Calls in the orders in which an application may make them, each run in a process of its own.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { addonPath, tempFile, runInProcess } = require('./support/engine');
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

// A score, a recording of it long enough that a sync can be cancelled while it runs, and a short one.
let pieces;
function syncPieces() {
  if (pieces) return pieces;
  const long = makeTune({ bars: 200, notesPerBar: 16, rate: 22050 });
  const short = makeTune({ bars: 16, rate: 22050 });
  pieces = {
    score: writeSong(tempFile('sync.gp5'), short.song),
    long: tempFile('sync-long.wav', wavFile([long.signal], 22050)),
    short: tempFile('sync-short.wav', wavFile([short.signal], 22050)),
  };
  return pieces;
}

// A Worker that runs a plain sync of the long recording, once this thread has waited a little after it began.
async function plainSyncInWorker(pieces, addonPath) {
  const { Worker } = require('node:worker_threads');
  const worker = new Worker(
    `const { parentPort, workerData } = require('node:worker_threads');
    const vld = require(workerData.addonPath);
    vld.wsOpenScore(workerData.pieces.score, '');
    parentPort.postMessage('started');
    vld.wsAutoSync(workerData.pieces.long);`,
    { eval: true, workerData: { addonPath, pieces } },
  );
  await new Promise((resolve) => worker.once('message', resolve));
  await new Promise((resolve) => setTimeout(resolve, 300));
  return worker;
}

// Runs order(vld, sync, pieces, addonPath) in a process of its own, with the score open, and reports what it
// answers. sync(recording, progress) resolves to the points that "wsAutoSyncAsync" answers; the order may call
// plainSyncInWorker too.
function runSyncs(order) {
  const main = `async (vld, pieces, addonPath) => {
    const plainSyncInWorker = ${plainSyncInWorker};
    vld.wsOpenScore(pieces.score, '');
    const sync = (recording, progress = () => {}) =>
      new Promise((resolve) =>
        vld.wsAutoSyncAsync(recording, (error, result) => resolve(JSON.parse(result).points), progress),
      );
    const report = await (${order})(vld, sync, pieces, addonPath);
    console.log('report ' + JSON.stringify(report));
  }`;
  return run(main, [syncPieces(), addonPath]);
}

test('a cancel made after a cancelled sync has stopped, before its answer, ends the next sync', () => {
  const report = runSyncs(async (vld, sync, pieces) => {
    let started;
    const first = sync(pieces.long, () => started());
    await new Promise((resolve) => (started = resolve));
    vld.wsCancelAutoSync();
    // A plain workspace call returns once the first has stopped, and its answer waits for this thread.
    vld.wsGetSync();
    const second = sync(pieces.short);
    vld.wsCancelAutoSync();
    return { first: await first, second: await second };
  });
  assert.deepEqual([report.first, report.second], [[], []]);
});

test('a cancel in the tick of the sync that it follows ends that sync, while the cancelled one still stops', () => {
  const report = runSyncs(async (vld, sync, pieces) => {
    let started;
    const first = sync(pieces.long, () => started());
    await new Promise((resolve) => (started = resolve));
    vld.wsCancelAutoSync();
    const second = sync(pieces.short);
    vld.wsCancelAutoSync();
    // With nothing asked for since, this is a second cancel of the second sync, and the third runs.
    vld.wsCancelAutoSync();
    const third = sync(pieces.short);
    return { first: await first, second: await second, third: (await third).length };
  });
  assert.deepEqual(report, { first: [], second: [], third: 16, log: [] });
});

test('a Worker that ends takes its sync with it, and the calls of the main thread go on', () => {
  const report = runSyncs(async (vld, sync, pieces, addonPath) => {
    const { Worker } = require('node:worker_threads');
    const worker = new Worker(
      `const { parentPort, workerData } = require('node:worker_threads');
      const vld = require(workerData.addonPath);
      vld.wsOpenScore(workerData.pieces.score, '');
      vld.wsAutoSyncAsync(workerData.pieces.long, () => {}, () => parentPort.postMessage('started'));`,
      { eval: true, workerData: { addonPath, pieces } },
    );
    await new Promise((resolve) => worker.once('message', resolve));
    const mine = sync(pieces.short);
    await worker.terminate();
    const stored = JSON.parse(vld.wsGetScore()).sync.map((stored) => stored.points.length);
    return { stored, mine: (await mine).length };
  });
  assert.deepEqual(report, { stored: [16], mine: 16, log: [] });
});

test('a Worker ended during a plain sync ends at once, and the sync leaves no points', () => {
  const report = runSyncs(async (vld, sync, pieces, addonPath) => {
    const worker = await plainSyncInWorker(pieces, addonPath);
    await worker.terminate();
    return { stored: JSON.parse(vld.wsGetScore()).sync.map((stored) => stored.points.length) };
  });
  assert.deepEqual(report, { stored: [], log: [] });
});

test('the process exits at once during a plain sync in a Worker', () => {
  const report = runSyncs(async (vld, sync, pieces, addonPath) => {
    // What a whole sync takes here, which the end of the process is held to.
    const start = performance.now();
    await sync(pieces.long);
    const whole = performance.now() - start;
    await plainSyncInWorker(pieces, addonPath);
    console.log('report ' + JSON.stringify({ whole, exiting: Date.now() }));
    process.exit();
  });
  const exited = Date.now();
  assert.ok(exited - report.exiting < report.whole / 2, `${exited - report.exiting} ms, of ${report.whole}`);
});

test('a log level that is none of the five is refused, in the answer and the log, and changes nothing', () => {
  const [log, other] = [tempFile('kept.log'), tempFile('refused.log')];
  const report = run(
    async (vld, log, other) => {
      const fs = require('node:fs');
      vld.initLog(log, 'error');
      const answers = [vld.initLog(other, 'loud')];
      for (const level of ['Error', '', null])
        answers.push(await new Promise((resolve) => vld.initLogAsync(other, level, resolve)));
      const file = fs.readFileSync(log, 'utf8');
      console.log(`report ${JSON.stringify({ answers, other: fs.existsSync(other), file })}`);
    },
    [log, other],
  );
  const refusal = (level) => `[error] There is no log level '${level}', so the log stays as it was`;
  const logged = [refusal('loud'), refusal('Error'), refusal(''), refusal('')];
  assert.deepEqual(report.answers, [null, 'Unknown log level', 'Unknown log level', 'Unknown log level']);
  // The path stays: the lines go to the first file only.
  assert.deepEqual(report.log, logged);
  assert.deepEqual(
    report.file.split('\n').map((line) => line.slice(22)),
    [...logged, ''],
  );
  assert.equal(report.other, false);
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
