'use strict';
// Finding sync points automatically, and what else goes on meanwhile.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test, beforeEach, after } = require('node:test');
const { vld, tempFile, resultOf, runInProcess, nodeEnvironment } = require('./support/engine');
const { bankBytes } = require('./support/bank');
const { writeSong } = require('./support/gpsong');
const { writeLoopedPiece } = require('./support/longpiece');
const { wavFile, rms, ffmpeg } = require('./support/sound');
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

// In a process of its own, whose peak memory is then that of the syncs. The recording has stored points. Each
// run of `runs` may be cancelled that many seconds into the matching of the first region.
function syncInProcess(score, recording, { runs = [{}], timeout } = {}) {
  const run = runInProcess(
    async (vld, score, recording, handMade, runs) => {
      vld.wsOpenScore(score, '');
      vld.wsSetSyncPointsForAudio(handMade, recording);
      const answers = [];
      for (const { cancelAfter } of runs) {
        const start = performance.now();
        const reports = [];
        let cancelled;
        const points = await new Promise((resolve) => {
          const progress = (_, task) => {
            reports.push({ task, at: performance.now() });
            if (cancelAfter === undefined || task !== 'region0' || cancelled !== undefined) return;
            cancelled = null;
            setTimeout(() => {
              cancelled = performance.now();
              vld.wsCancelAutoSync();
            }, 1000 * cancelAfter);
          };
          vld.wsAutoSyncAsync(recording, (_, result) => resolve(JSON.parse(result).points), progress);
        });
        const end = performance.now();
        const { bars, sync } = JSON.parse(vld.wsGetScore());
        answers.push({
          points,
          seconds: (end - start) / 1000,
          toEndAfterCancel: cancelled ? (end - cancelled) / 1000 : undefined,
          regionReports: reports.filter(({ task }) => task === 'region0').map(({ at }) => at / 1000),
          stored: sync.map((entry) => entry.points),
          barTicks: bars.map((bar) => bar.posTicks),
        });
      }
      const status = require('node:fs').readFileSync('/proc/self/status', 'utf8');
      const megabytes = (Number(status.match(/VmHWM:\s*(\d+)/)[1]) * 1024) / 1e6;
      console.log(`answer ${JSON.stringify({ answers, megabytes })}`);
    },
    { args: [score, recording, JSON.stringify(HandMade), runs], timeout },
  );
  const line = run.stdout.split('\n').find((text) => text.startsWith('answer '));
  assert.ok(line, `the sync ended without an answer: ${run.signal ?? run.status} ${run.stderr}`);
  return { ...JSON.parse(line.slice('answer '.length)), log: run.stdout.replace(line, '') };
}

// A sanitizer's runtime makes this take many minutes, and its memory and times say nothing.
const underSanitizer = Boolean(nodeEnvironment.LD_PRELOAD);

test(
  'a piece of forty minutes finds its bars within a gigabyte, shows its progress and stops at once',
  {
    skip: underSanitizer,
  },
  () => {
    const piece = writeLoopedPiece('forty', { minutes: 40 });
    const runs = [{}, { cancelAfter: 2 }];
    const { answers, megabytes } = syncInProcess(piece.score, piece.recording, { runs, timeout: 900000 });
    const [found, cancelled] = answers;

    const timeOfTick = new Map(found.points.map(({ t, b }) => [b, t + HeardOffset]));
    const { barTicks } = found;
    const onTime = barTicks.filter((tick, bar) => Math.abs(timeOfTick.get(tick) - piece.barTimes[bar]) < 0.1);
    assert.ok(onTime.length >= 0.95 * barTicks.length, `${onTime.length} of ${barTicks.length} bars found`);
    assert.ok(megabytes < 1000, `the syncs took ${Math.round(megabytes)} MB`);
    const gaps = found.regionReports.slice(1).map((at, i) => at - found.regionReports[i]);
    assert.ok(Math.max(...gaps) < 1, `the region went ${Math.max(...gaps).toFixed(2)} s without a report`);

    assert.deepEqual(cancelled.points, []);
    assert.ok(
      cancelled.toEndAfterCancel < 0.5,
      `the cancelled sync took ${cancelled.toEndAfterCancel} s to end`,
    );
    assert.deepEqual(cancelled.stored, [found.points]);
  },
);

test('a score or a recording longer than an hour is refused at once, and the stored points stay', () => {
  const hourLong = writeLoopedPiece('hour', { minutes: 61, withRecording: false });
  const silence = tempFile('hour.flac');
  ffmpeg('-f', 'lavfi', '-i', 'anullsrc=r=8000:cl=mono', '-t', String(61 * 60), '-c:a', 'flac', silence);
  const cases = [
    [
      hourLong.score,
      short.recording,
      /\[warn\] The sync does not align a score of 6\d minutes, longer than its limit of 60 minutes/,
    ],
    [
      short.score,
      silence,
      /\[warn\] The sync does not align a recording of 61 minutes, longer than its limit of 60 minutes/,
    ],
  ];
  for (const [score, recording, warning] of cases) {
    const {
      answers: [{ points, seconds, stored }],
      log,
    } = syncInProcess(score, recording);
    assert.deepEqual(points, [], score);
    assert.deepEqual(stored, [HandMade], score);
    assert.match(log, warning);
    if (!underSanitizer) assert.ok(seconds < 2, `${score} took ${seconds.toFixed(2)} s`);
  }
});
