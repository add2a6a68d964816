'use strict';
// Finding sync points automatically, and what else goes on meanwhile.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test, beforeEach, after } = require('node:test');
const { vld, tempFile, resultOf } = require('./support/engine');
const { bankBytes } = require('./support/bank');
const { writeSong } = require('./support/gpsong');
const { wavFile, rms } = require('./support/sound');
const { openSession, closeEngine, listen } = require('./support/speaker');
const { makeTune } = require('./support/tune');

const Rate = 22050;
// Playback sounds a point together with the recording this many seconds after the point's own time.
const HeardOffset = 0.02;

function writeTune(name, description) {
  const { song, signal, barTime } = makeTune({ ...description, rate: Rate });
  const score = writeSong(tempFile(`${name}.gp5`), song);
  return { score, recording: tempFile(`${name}.wav`, wavFile([signal], Rate)), barTime };
}

const short = writeTune('short', { bars: 16, tempo: 120, played: 129, leadIn: 2.3 });
// Aligning this one takes long enough to be interrupted.
const long = writeTune('long', { bars: 200, notesPerBar: 16 });

const HandMade = [
  { t: 1, b: 0 },
  { t: 9, b: 192 },
];
const storedPoints = () => JSON.parse(vld.wsGetScore()).sync.map((sync) => sync.points);

function openWithHandMadePoints(score, recording) {
  vld.wsOpenScore(score, '');
  vld.wsSetSyncPointsForAudio(JSON.stringify(HandMade), recording);
}

// `started` resolves with the first progress report, `points` with the answer, after `answered` has run.
function startAutoSync(recording, answered = () => {}) {
  const run = { reports: [] };
  run.started = new Promise((start) => {
    run.points = new Promise((resolve, reject) => {
      const finish = (error, result) => {
        answered();
        return error ? reject(new Error(error)) : resolve(JSON.parse(result).points);
      };
      vld.wsAutoSyncAsync(recording, finish, (progress, task) => start(run.reports.push({ progress, task })));
    });
  });
  return run;
}

beforeEach(closeEngine);
after(closeEngine);

test('every bar is found in a faster recording with a lead-in, and stored', () => {
  openWithHandMadePoints(short.score, short.recording);
  const sync = JSON.parse(vld.wsAutoSync(short.recording));

  assert.equal(sync.checksum, vld.wsGetChecksum(short.recording));
  assert.deepEqual(
    sync.points.map((point) => point.b),
    JSON.parse(vld.wsGetScore()).bars.map((bar) => bar.posTicks),
  );
  sync.points.forEach(({ t }, bar) => {
    assert.ok(Math.abs(t + HeardOffset - short.barTime(bar)) < 0.05, `bar ${bar} is not at ${t}`);
  });
  assert.deepEqual(JSON.parse(vld.wsGetSync()), sync);
  assert.deepEqual(storedPoints(), [sync.points]);
});

test('progress rises through the named tasks', async () => {
  vld.wsOpenScore(short.score, '');
  const { points, reports } = startAutoSync(short.recording);
  await points;

  assert.ok(reports.every(({ progress }, i) => progress > (reports[i - 1]?.progress ?? 0)));
  assert.ok(reports.at(-1).progress > 0.99 && reports.at(-1).progress <= 1);
  // Tuning is less than the hundredth that makes a report.
  assert.deepEqual([...new Set(reports.map(({ task }) => task))], ['readFrames', 'region0']);
});

test('a recording without music gives no points and leaves the stored ones', async () => {
  const silence = new Float32Array(30 * Rate);
  const recordings = [
    tempFile('silence.wav', wavFile([silence], Rate)),
    tempFile('noise.wav', wavFile([silence.map(() => Math.random() - 0.5)], Rate)),
    tempFile('brief.wav', wavFile([makeTune({ bars: 3, rate: Rate }).signal], Rate)),
    tempFile('text.mp3', 'No recording'),
  ];
  for (const recording of recordings) {
    openWithHandMadePoints(short.score, recording);
    assert.deepEqual(await startAutoSync(recording).points, [], recording);
    assert.deepEqual(storedPoints(), [HandMade], recording);
  }
});

for (const cancel of ['wsCancelAutoSync', 'wsCancelAutoSyncAsync']) {
  test(`${cancel} overtakes waiting calls and leaves the stored points`, async () => {
    openWithHandMadePoints(long.score, long.recording);
    const run = startAutoSync(long.recording);
    const waiting = Array.from({ length: 8 }, () => resultOf('wsGetSync'));
    await run.started;

    const start = performance.now();
    vld[cancel](() => {});
    assert.deepEqual(await run.points, []);
    assert.ok(performance.now() - start < 500);
    for (const sync of await Promise.all(waiting)) assert.deepEqual(JSON.parse(sync).points, HandMade);
    assert.deepEqual(storedPoints(), [HandMade]);
  });
}

test('a second cancel of one run leaves the run that waits behind it', async () => {
  // Both cancels come while the open, which takes the checksum of a long recording, holds the first run back.
  const opening = resultOf('wsOpenSession', short.score, '', long.recording, false);
  const first = startAutoSync(long.recording);
  const second = startAutoSync(short.recording);
  vld.wsCancelAutoSync();
  await new Promise((resolve) => vld.wsCancelAutoSyncAsync(resolve));
  await opening;
  assert.deepEqual(await first.points, []);
  assert.deepEqual(
    (await second.points).map((point) => point.b),
    JSON.parse(vld.wsGetScore()).bars.map((bar) => bar.posTicks),
  );
});

test('a cancel in the answer of a cancelled run ends the run that waits behind it', async () => {
  vld.wsOpenScore(short.score, '');
  const first = startAutoSync(long.recording, () => vld.wsCancelAutoSync());
  const second = startAutoSync(short.recording);
  await first.started;
  vld.wsCancelAutoSync();
  assert.deepEqual(await first.points, []);
  assert.deepEqual(await second.points, []);
});

test('a plain open waits for a sync asked for before it, whose points stay with its score', async () => {
  vld.wsOpenScore(short.score, '');
  const other = tempFile('other.gp5', fs.readFileSync(short.score));
  const run = startAutoSync(short.recording);
  assert.deepEqual(JSON.parse(vld.wsOpenScore(other, '')).sync, []);
  assert.ok((await run.points).length > 0);
  assert.deepEqual(storedPoints(), []);
});

test('a plain call in a completion waits for the calls made before it', async () => {
  vld.wsOpenScore(short.score, '');
  const points = await new Promise((resolve) => {
    vld.wsGetSyncAsync(() => resolve(JSON.parse(vld.wsGetSync()).points));
    startAutoSync(short.recording);
  });
  assert.ok(points.length > 0);
});

const bank = tempFile('tiny.sf2', bankBytes());
const isSounding = () => rms(listen(0.5, Rate)[0].subarray(-Rate / 4)) > 0.01;

test('playback and the transport go on during a run', async () => {
  openSession({ ...long, bank });
  vld.auPlay();
  const run = startAutoSync(long.recording);
  await run.started;

  const before = vld.auGetPlaybackTime();
  assert.ok(isSounding());
  assert.ok(vld.auGetPlaybackTime() > before);
  await resultOf('auPause');
  assert.ok(!isSounding());
  vld.auPlay();
  assert.ok(isSounding());

  // Had any of those calls waited for the run, it would have its points by now.
  vld.wsCancelAutoSync();
  assert.deepEqual(await run.points, []);
});

test('a playing session takes over the points that were found', async () => {
  openSession({ ...short, bank });
  vld.auMix(JSON.stringify({ auxiliary: { mute: true }, metronome: { mute: true } }));
  vld.auPlay();
  let found = false;
  startAutoSync(short.recording).points.then(() => (found = true));
  while (!found) {
    vld.auSeek(0);
    listen(0, Rate);
    await new Promise(setImmediate);
  }
  vld.auSeek(0);
  assert.ok(!isSounding(), 'the score waits for the lead-in');
  vld.auSeek(short.barTime(1));
  assert.ok(isSounding());
});
