'use strict';
// The audio functions' answers and errors, their races with the audio thread, and the end of the process.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { vld, tempFile, resultOf, errorOf, runInProcess } = require('./support/engine');
const { files, openSong } = require('./support/session');
const { wavFile, rms } = require('./support/sound');
const { openSession, closeEngine, listen } = require('./support/speaker');

// For a process of its own, in which the audio thread runs as fast as it can.
const unpaced = { SDL_AUDIODRIVER: 'disk', SDL_DISKAUDIOFILE: '/dev/null', SDL_DISKAUDIODELAY: '1' };

test('without a session the transport fails, and what only asks or stops does not', async () => {
  closeEngine();
  const failing = [
    ['auPlay', false],
    ['auSeek', 1],
    ['auGetPlaybackTime'],
    ['auTest', 1],
    ['auFinishTest', 1],
    ['auSetSpeed', 1],
    ['auSetLoop', 0, 1],
    ['auSetLoopTimes', 1],
    ['auMix', '{}'],
    ['auSetPlaybackTimeCallback', () => {}],
    ['auSetDeviceChangeCallback', () => {}],
  ];
  for (const call of failing) assert.equal(await errorOf(...call), 'AudioErrNoOutput', call[0]);

  await resultOf('auPause');
  await resultOf('auSetPlaybackTimeCallback', null);
  await resultOf('auSetDeviceChangeCallback', 'no function');
  assert.deepEqual([vld.auGetSampleRate(), vld.auGetWaveformResolution()], [0, 0]);
  assert.equal(await errorOf('auInit', tempFile('missing.sf2'), ''), 'AudioErrSoundBank');
  assert.equal(await errorOf('auInit', files.bank, files.bank), 'ScoreIOErrVersion');
});

test('a session opens the chosen device at the rate of its recording, and takes the analyzer with it', () => {
  openSession({ ...files, recording: tempFile('48k.wav', wavFile([new Float32Array(48000)], 48000)) });
  assert.equal(vld.auGetSampleRate(), 48000);
  assert.equal(vld.auGetWaveformResolution(), Math.fround(0.020625));

  const [device] = vld.auGetDeviceList();
  vld.auSetDevice(device);
  assert.equal(vld.auGetDevice(), device);
  vld.auSetDevice(device.toUpperCase());
  assert.equal(vld.auGetDevice(), '');

  assert.ok(vld.auInitAnalyzer(files.recording) > 0);
  closeEngine();
  assert.equal(vld.auProcessNextTile('', ''), -1);
});

test('a device or an audio system that will not open is an error', () => {
  const open = (vld, { bank, score }) => {
    vld.auInit(bank, '');
    vld.wsOpen(score, '', true);
  };
  const logWith = (env) => runInProcess(open, { args: [files], env: { ...unpaced, ...env } }).stdout;
  assert.match(logWith({ SDL_AUDIODRIVER: 'none' }), /Unable to init SDL .*\n.*\(AudioErrOutputInit\)/);
  assert.match(
    logWith({ SDL_DISKAUDIOFILE: '/' }),
    /Failed to open SDL audio output .*\n.*\(AudioErrOutputDevice\)/,
  );

  // ALSA tells of a device that it lacks on standard error, unless its messages join the log.
  const { stdout, stderr } = runInProcess(
    (vld, { bank, score }) => {
      vld.initLog('', 'verbose');
      vld.auInit(bank, '');
      vld.wsOpen(score, '', true);
    },
    { args: [files], env: { SDL_AUDIODRIVER: 'alsa', AUDIODEV: 'vld-no-such-device' } },
  );
  assert.equal(stderr, '');
  assert.match(stdout, /\[verbose\] ALSA .*: Unknown PCM vld-no-such-device\n/);
  assert.match(stdout, /\(AudioErrOutputDevice\)/);
});

test('a speed or time that cannot be played is refused and changes nothing', async () => {
  openSong();
  vld.auSeek(2);
  const time = vld.auGetPlaybackTime();
  const refused = [
    ...[0, -1, 1e-9, 1e9, NaN, Infinity].map((speed) => ['auSetSpeed', speed]),
    ['auSeek', NaN],
    ['auTest', Infinity],
    ['auFinishTest', -Infinity],
    ['auSetLoop', 0.5, Infinity],
    ['auSetLoop', NaN, 1],
  ];
  for (const call of refused) assert.equal(await errorOf(...call), 'UnknownError', String(call));
  vld.auSeek();
  vld.auSetLoop(1);
  assert.equal(vld.auGetPlaybackTime(), time);

  vld.auPlay();
  listen(1);
  assert.ok(vld.auGetPlaybackTime() > time + 1 && vld.auGetPlaybackTime() < time + 4);

  for (const far of [1e300, -1e300]) {
    vld.auSeek(far);
    vld.auSetLoop(-far, far);
    vld.auPlay(true);
    assert.ok(listen(0.1).every((signal) => Number.isFinite(rms(signal))));
  }
});

test('a seek past the end goes to where playing ends', () => {
  openSong();
  vld.auSeek(8.5);
  vld.auPlay();
  listen(1);
  const end = vld.auGetPlaybackTime();
  for (const far of [9.5, 1e9, Number.MAX_VALUE]) {
    vld.auSeek(far);
    assert.ok(Math.abs(vld.auGetPlaybackTime() - end) < 0.05, `${vld.auGetPlaybackTime()} after ${far}`);
  }
  vld.auSeek(8);
  assert.ok(vld.auGetPlaybackTime() < 8);
});

test('a function is no time, and a number names no callback', () => {
  const main = async (vld, { bank, score, recording }) => {
    vld.auInit(bank, '');
    vld.wsOpen(score, recording, true);
    let reports = 0;
    // The first function of the process, whose id is 0.
    vld.auSetPlaybackTimeCallback(() => reports++);
    vld.auSeek(2);
    const time = vld.auGetPlaybackTime();
    const seek = await new Promise((resolve) => vld.auSeekAsync(() => {}, resolve));
    console.log(`${vld.auSeek(() => {})} ${seek} ${vld.auGetPlaybackTime() === time}`);
    vld.setErrorCallback(0);
    vld.setErrorCallback(null);
    vld.auPlay();
    await new Promise((resolve) => setTimeout(resolve, 500));
    console.log(`${reports > 0}`);
    vld.auClose();
  };
  const { status, stdout, stderr } = runInProcess(main, { args: [files], env: unpaced });
  assert.equal(status, 0, stderr);
  assert.deepEqual(
    stdout.split('\n').filter((line) => line && !line.startsWith('[')),
    ['null UnknownError true', 'true'],
  );
});

test('a count-in needs its score, and goes with the players', async () => {
  openSong({ countIn: '' });
  assert.equal(await errorOf('auPlay', true), 'AudioErrNoCountIn');

  openSong();
  await resultOf('auPlay', true);
  vld.wsClose();
  assert.equal(await errorOf('auPlay', true), 'AudioErrNoCountIn');
  await resultOf('auPlay', false);
  assert.equal(vld.auGetPlaybackTime(), 0);
  assert.equal(vld.auGetSampleRate(), 44100);
});

test('any call may race the audio thread, and any other call', () => {
  async function race(vld, { bank, countIn, score, recording }) {
    const run = (name, ...args) => new Promise((resolve) => vld[`${name}Async`](...args, resolve));
    let done = false;
    async function openAndClose() {
      for (let round = 0; round < 3; round++) {
        await run('auInit', bank, countIn);
        await run('wsOpen', score, recording, true);
        for (let step = 0; step < 8; step++) {
          await run('wsSetSyncPointsForAudio', `[{"t":${step / 50},"b":0}]`, recording);
          await run('wsSetMetronomeKeys', 60 + step, 77);
          await run('auPlay', step % 4 === 0);
        }
        await run(round % 2 ? 'wsClose' : 'auClose');
      }
      done = true;
    }

    openAndClose();
    for (let step = 0; !done; step++) {
      await new Promise((resolve) => setTimeout(resolve, 1));
      // Calls without a session would only fill the log.
      if (vld.auGetSampleRate() === 0) continue;
      vld.auSetPlaybackTimeCallback(step % 3 ? () => {} : null);
      vld.auSetSpeed([0.5, 1, 1.3][step % 3]);
      vld.auSetLoop(1, step % 2 ? 1.1 : 0);
      vld.auSetLoopTimes(step % 3);
      vld.auMix(
        JSON.stringify({ synth: { pitch: step % 2 }, auxiliary: { cents: step % 3 }, tracks: [{ pan: 1 }] }),
      );
      vld[['auSeek', 'auTest', 'auFinishTest'][step % 3]](step % 9);
      vld.auPlay(step % 5 === 0);
      vld.auGetPlaybackTime();
      if (step % 7 === 0) vld.auPause();
    }
  }
  const { status, stderr } = runInProcess(race, { args: [files], env: unpaced });
  assert.equal(status, 0, stderr);
});

test('the process ends cleanly while sound is playing', () => {
  function playThenEnd(vld, { bank, score, recording }, ending) {
    vld.auInit(bank, '');
    vld.wsOpen(score, recording, true);
    vld.auSetPlaybackTimeCallback(() => {});
    vld.auSetSpeed(0.75);
    vld.auSetLoop(1, 2);
    vld.auPlay();
    while (vld.auGetPlaybackTime() < 1);
    if (ending === 'exit') process.exit(7);
    if (ending === 'throw') throw new Error('Uncaught');
  }
  for (const [ending, code] of Object.entries({ return: 0, exit: 7, throw: 1 })) {
    const { status, signal } = runInProcess(playThenEnd, { args: [files, ending], env: unpaced });
    assert.deepEqual({ status, signal }, { status: code, signal: null }, ending);
  }
});
