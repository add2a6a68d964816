'use strict';
// What the output device receives.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const zlib = require('node:zlib');
const { vld, tempFile } = require('./support/engine');
const { bytes, int32 } = require('./support/bytes');
const {
  Rate,
  BeatSeconds,
  RecordingOffset,
  beatTime,
  clickTrack,
  files,
  syncToBeats,
  mix,
  openSong,
} = require('./support/session');
const { sine, wavFile, damagedFlac, rms, pitchOf, centsBetween } = require('./support/sound');
const { GeneralMidiBank, openSession, listen, skipToNow } = require('./support/speaker');

const Speeds = [0.25, 0.5, 0.7, 0.75, 1, 1.5];
const Latency = 4368 / Rate;

function assertNear(actual, expected, tolerance, what) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not ${expected} ± ${tolerance}`);
}

// The times of the clicks in a signal: where each first comes near its own peak.
function clicksIn(signal) {
  const width = Math.round(0.12 * Rate);
  const times = [];
  for (let start = 0; start + width < signal.length; start++) {
    if (Math.abs(signal[start]) < 0.02) continue;
    const click = signal.subarray(start, start + width).map(Math.abs);
    const peak = Math.max(...click);
    times.push((start + click.findIndex((value) => value > 0.7 * peak)) / Rate);
    start += width;
  }
  return times;
}

// Holds the first clicks of the recording, on the left, against the metronome's.
function assertTogether([recorded, metronome], count, what) {
  assert.ok(recorded.length >= count && metronome.length >= count, `${what}: clicks are missing`);
  for (let i = 0; i < count; i++) assertNear(recorded[i], metronome[i], 0.015, `${what}, click ${i}`);
}

function cue(time, speed = 1) {
  vld.auPause();
  vld.auSetSpeed(speed);
  vld.auSeek(time);
  skipToNow();
}

// Plays on for a second and answers the last third of it, by when every change has been heard.
const steadySound = () => listen(1).map((signal) => signal.subarray(-Rate / 3));

test('recording and metronome click together at every speed, from the start and after a seek', () => {
  openSong({ bank: GeneralMidiBank });
  for (const speed of Speeds) {
    cue(0, speed);
    vld.auPlay();
    assertTogether(listen(1.5 / speed).map(clicksIn), 2, `speed ${speed}`);
    vld.auSeek(beatTime(9.5));
    skipToNow();
    const clicks = listen(2 / speed).map(clicksIn);
    // Listening may have begun in the middle of a click.
    const from = clicks[0][0] + 0.2;
    assertTogether(
      clicks.map((times) => times.filter((time) => time > from)),
      2,
      `speed ${speed} after a seek`,
    );
  }
});

test('they do so at any pitch of the recording', () => {
  openSong();
  // At half speed an octave down needs no pitch shifter, and so has a delay of its own.
  for (const [speed, pitch] of [
    [0.5, -12],
    [0.5, 2],
    [1, -3],
  ]) {
    cue(0, speed);
    mix({ auxiliary: { pan: -1, pitch }, metronome: { pan: 1 } });
    vld.auPlay();
    assertTogether(listen(1.5 / speed).map(clicksIn), 2, `speed ${speed}, pitch ${pitch}`);
  }
});

test('a loop is played as often as asked, each pass in its exact time and with the players together', () => {
  const [passes, length] = [51, 0.2537];
  const start = beatTime(2) - 0.1;
  openSong();
  vld.auSetLoop(start, start + length);
  vld.auSetLoopTimes(passes + 0.9);
  for (const speed of Speeds) {
    cue(start, speed);
    vld.auPlay();
    const clicks = listen(((passes + 2) * length) / speed).map(clicksIn);
    assert.deepEqual(
      clicks.map((times) => times.length),
      [passes, passes],
    );
    assertTogether(clicks, passes, `speed ${speed}`);
    const metronome = clicks[1];
    for (let pass = 1; pass < passes; pass++) {
      assertNear(
        metronome[pass] - metronome[0],
        (pass * length) / speed,
        0.002,
        `speed ${speed}, pass ${pass}`,
      );
    }
  }
});

test('a seek or a loop into a damaged FLAC block plays on after it', () => {
  const wav = tempFile('steady.wav', wavFile([sine(300, 8 * Rate)]));
  openSong({ recording: damagedFlac(wav, tempFile('damaged.flac'), [0.5]) });
  mix({ auxiliary: {} });
  const isSounding = (seconds) => rms(listen(seconds)[0].subarray(-Rate / 2)) > 0.1;
  // Each block lasts about a tenth of a second, so one of these starts lands in the damaged one.
  for (let start = 3.8; start < 4.2; start += 0.03) {
    vld.auSetLoop(0, 0);
    cue(start);
    vld.auPlay();
    assert.ok(isSounding(1), `after a seek to ${start}`);
    vld.auSetLoop(start, start + 0.3);
    vld.auSetLoopTimes(20);
    cue(start);
    vld.auPlay();
    assert.ok(isSounding(2), `in a loop from ${start}`);
  }
});

test('the count-in leads to the beat', () => {
  openSong();
  mix({ auxiliary: { pan: -1 } });
  // Where playback starts, in beats, and which beat after the count-in is the first to be heard.
  const cases = [
    { from: 3.9, speed: 1, firstHeard: 1 },
    { from: 5.5, speed: 0.5, firstHeard: 1 },
    { from: 6.2, speed: 1.5, firstHeard: 2 },
  ];
  for (const { from, speed, firstHeard } of cases) {
    const beat = BeatSeconds / speed;
    cue(beatTime(from), speed);
    vld.auPlay(true);
    const [all, counted] = listen(6.5 * beat).map(clicksIn);
    assert.equal(counted.length, 4);
    assertNear(counted[3] - counted[0], 3 * beat, 0.002, 'tempo');
    assertNear(all[4] - counted[3], firstHeard * beat, 0.015, `from beat ${from}`);
  }

  cue(0);
  vld.auPlay(false);
  assert.equal(rms(listen(1)[1]), 0);
});

test('new sync points take effect while playing', () => {
  openSong();
  vld.auPlay();
  listen(0.5);
  syncToBeats(files.recording, 0.2);
  // The metronome fades back in.
  listen(1.6);
  const [recorded, metronome] = listen(1.5).map(clicksIn);
  assertNear(metronome.find((time) => time > recorded[0]) - recorded[0], 0.2, 0.015, 'shift');
});

test('a score that ends before its recording joins in again when it has more to play', () => {
  const recording = tempFile('long.wav', wavFile([clickTrack(12)]));
  const scoreEnd = 8;
  const moves = {
    seek: () => vld.auSeek(1),
    loop: () => vld.auSetLoop(1, 3),
    'new sync data': () => syncToBeats(recording, 3),
  };
  for (const [move, makeMove] of Object.entries(moves)) {
    for (const [state, after] of Object.entries({ draining: 0.01, stopped: 0.2 })) {
      openSession({ ...files, recording });
      mix({ metronome: { pan: 1 } });
      // Slowly, so that the tail takes longer than the audio thread can be ahead.
      cue(scoreEnd, 0.1);
      vld.auPlay();
      while (vld.auGetPlaybackTime() + Latency < scoreEnd + after) listen(0);
      makeMove();
      assert.ok(rms(listen(7)[1]) > 0, `${move} while ${state}`);
    }
  }
});

test('mute, volume, pan and pitch reach the right player', () => {
  openSong({ recording: tempFile('tone.wav', wavFile([sine(300, 9 * Rate)])) });
  const hear = (mixer) => {
    mix(mixer);
    cue(beatTime(0));
    vld.auPlay();
    return steadySound();
  };
  const [on, off] = [{}, { mute: true }];
  const cases = [
    [{ auxiliary: { volume: 0.5, pan: -0.5 } }, { hertz: 300, gains: [0.75, 0.25], like: { auxiliary: on } }],
    [{ auxiliary: { pitch: 2, cents: -50 } }, { hertz: 300 * 2 ** (1.5 / 12) }],
    [
      { synth: { volume: 0.5, pan: 0.25 }, tracks: [on, off] },
      { hertz: 440, gains: [0.25, 0.75], like: { synth: on, tracks: [on, off] } },
    ],
    [{ synth: { pitch: 5 }, auxiliary: { mute: true, pitch: 1 }, tracks: [off, on] }, { hertz: 880 }],
  ];
  for (const [mixer, { hertz, gains, like }] of cases) {
    const what = JSON.stringify(mixer);
    const sound = hear(mixer);
    assertNear(centsBetween(hertz, pitchOf(sound[0])), 0, 5, what);
    const plainLevel = like && rms(hear(like)[0]);
    gains?.forEach((gain, side) => assertNear(rms(sound[side]) / plainLevel, gain, 0.01, what));
  }
  assert.deepEqual(hear({}).map(rms), [0, 0]);
});

test('a bend arrives at its pitch', () => {
  const song = JSON.parse(vld.wsOpenScore(files.score, ''));
  const pitchAlt = [
    { pos: 0, val: 0 },
    { pos: 0.25, val: 2 },
    { pos: 1, val: 2 },
  ];
  song.tracks[0].patterns[0].beats[0].modifiers = [{ type: 'bend', pitchAlt }];
  const text = Buffer.from(JSON.stringify(song));
  const score = tempFile('bend.vld', bytes('VLD     ', int32(text.length), int32(0), zlib.deflateSync(text)));

  openSession({ ...files, score, recording: '' });
  mix({ synth: {}, tracks: [{}, { mute: true }] });
  vld.auPlay();
  assertNear(centsBetween(440, pitchOf(steadySound()[0])), 200, 5, 'cents');
});

test('the playback time is reported while playing, as the piece ends, and when it has', async () => {
  const length = 3;
  openSong({ recording: tempFile('short.wav', wavFile([new Float32Array(length * Rate)])) });
  const reports = [];
  vld.auSetPlaybackTimeCallback(() => assert.fail('This callback was replaced'));
  vld.auSetPlaybackTimeCallback((time, state) => reports.push({ time, ...state }));
  const nextReport = async () => {
    reports.length = 0;
    while (reports.length === 0) await new Promise(setImmediate);
    return reports[0];
  };

  // Slowly, so that the end takes longer than the audio thread can be ahead.
  cue(length - 0.5, 0.1);
  assertNear(vld.auGetPlaybackTime(), length - 0.5 - Latency, 1e-4, 'after a seek');
  vld.auPlay();
  listen(1);
  const playing = await nextReport();
  assert.deepEqual(Object.keys(playing), ['time', 'isEnding', 'isPlaying', 'pid']);
  assert.ok(playing.isPlaying && !playing.isEnding);
  assertNear(playing.time, vld.auGetPlaybackTime() - 0.04, 0.045, 'while playing');

  skipToNow();
  while (vld.auGetPlaybackTime() < length + RecordingOffset - Latency) listen(0);
  const ending = await nextReport();
  assert.ok(ending.isPlaying && ending.isEnding);

  listen(1.5);
  const { time, ...state } = await nextReport();
  assert.deepEqual(state, { isEnding: false, isPlaying: false, pid: playing.pid });
  assertNear(time, length + RecordingOffset, 0.01, 'at the end');
});
