'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test } = require('node:test');
const { spawnSync } = require('node:child_process');
const { vld, addonPath, nodeEnvironment, tempFile, resultOf, errorOf } = require('./support/engine');
const {
  sine,
  wavFile,
  damagedFlac,
  decodeFile,
  rms,
  decibels,
  centsBetween,
  pitchOf,
} = require('./support/sound');

const mp3 = tempFile('export.mp3');
const recordingOf = (channels, rate) => tempFile('recording.wav', wavFile(channels, rate));

function exportRecording(recording, pitch = 0, cents = 0) {
  const total = vld.auInitEncoder(recording, mp3, pitch, cents);
  const steps = [];
  for (let frames; (frames = vld.auEncodeNextFrame()) > 0;) steps.push(frames);
  vld.auCloseEncoder();
  return { total, steps, ...decodeFile(mp3) };
}

function assertPitch(signal, hertz, rate) {
  const measured = pitchOf(signal.subarray(signal.length / 4, -signal.length / 4), rate);
  assert.ok(Math.abs(centsBetween(hertz, measured)) < 5, `${measured} Hz instead of ${hertz} Hz`);
}

test('the MP3 holds the whole recording, in time, whatever its length', () => {
  for (const steps of [[2000], [4368], [4368, 4368, 1]]) {
    const length = steps.reduce((sum, frames) => sum + frames);
    const source = [sine(440, length), sine(660, length)];
    const result = exportRecording(recordingOf(source));

    assert.equal(result.total, length);
    assert.deepEqual(result.steps, steps);
    source.forEach((signal, channel) => {
      assert.equal(result.channels[channel].length, length);
      assert.ok(rms(result.channels[channel].map((sample, i) => sample - signal[i])) < 0.03);
    });
  }
});

test('a damaged FLAC block costs the MP3 its own sound only, in the first block and in the middle', () => {
  const length = 6 * 44100;
  const flac = damagedFlac(
    recordingOf([sine(440, length), sine(660, length)]),
    tempFile('damaged.flac'),
    [0, 0.48],
  );
  const { total, channels } = exportRecording(flac);
  assert.equal(total, length);
  // A block is 4608 frames, so each damage silences about ten of these windows.
  const silent = [];
  for (let start = 0; start + 441 <= channels[0].length; start += 441) {
    if (rms(channels[0].subarray(start, start + 441)) < 0.05) silent.push(start / 44100);
  }
  const where = `${silent.length} windows silent, from ${silent.slice(0, 3)} to ${silent.at(-1)} s`;
  assert.ok(silent.length >= 16 && silent.length <= 24, where);
  assert.ok(
    silent.every((time) => time < 0.15 || Math.abs(time - 2.85) < 0.15),
    where,
  );
});

test('semitones and cents are truncated and shift the pitch up to the last frames', () => {
  const { channels } = exportRecording(recordingOf([sine(440, 44100)]), -3.9, 50.9);
  assert.equal(channels.length, 1);
  assert.equal(channels[0].length, 44100);
  assertPitch(channels[0], 440 * 2 ** (-2.5 / 12));
  assert.ok(Math.abs(decibels(rms(channels[0].subarray(-3000, -1000)) / rms(sine(440, 44100)))) < 4);
});

test('the first two channels are exported, at the nearest rate that MP3 has', () => {
  for (const [rate, nearest] of [
    [96000, 48000],
    [37800, 32000],
    [22050, 22050],
    [4000, 8000],
  ]) {
    const tones = [300, 500, 700, 900, 1100].map((hertz) => sine(hertz, rate, { rate }));
    const result = exportRecording(recordingOf(tones, rate));
    assert.deepEqual([result.total, result.rate, result.channels.length], [rate, nearest, 2]);
    assert.ok(Math.abs(result.channels[0].length - nearest) < 50);
    assertPitch(result.channels[0], 300, nearest);
    assertPitch(result.channels[1], 500, nearest);
  }
});

test('an export that cannot start fails, harms no file and leaves no export running', async () => {
  const recording = recordingOf([sine(440, 10000)]);
  const content = fs.readFileSync(recording);
  const link = tempFile('link.mp3');
  fs.linkSync(recording, link);
  const earlier = tempFile('earlier.mp3', 'earlier');

  for (const [source, destination] of [
    [recording, recording],
    [recording, link],
    [recording, ''],
    [recording, tempFile('missing/export.mp3')],
    [tempFile('missing.wav'), earlier],
  ]) {
    await resultOf('auInitEncoder', recording, mp3, 0, 0);
    assert.equal(await errorOf('auInitEncoder', source, destination, 0, 0), 'UnknownError');
    assert.equal(await errorOf('auEncodeNextFrame'), 'UnknownError');
  }
  await resultOf('auCloseEncoder');
  assert.deepEqual(fs.readFileSync(recording), content);
  assert.equal(fs.readFileSync(earlier, 'utf8'), 'earlier');
});

test('a full disk fails the step and the close', () => {
  const main = async (vld, recording, mp3) => {
    const errorOf = (name, ...args) => new Promise((resolve) => vld[`${name}Async`](...args, resolve));
    for (const step of [['auInitEncoder', recording, mp3, 0, 0], ['auEncodeNextFrame'], ['auCloseEncoder']])
      console.log(await errorOf(...step));
    console.log(vld.auEncodeNextFrame());
  };
  const script = `(${main})(require(${JSON.stringify(addonPath)}), ...process.argv.slice(1))`;
  // Past its limit a file grows no more, as on a full disk; Node ignores the signal that would end it.
  const { stdout, stderr } = spawnSync(
    'sh',
    [
      '-c',
      'ulimit -f 1 && exec "$@"',
      'sh',
      process.execPath,
      '-e',
      script,
      recordingOf([sine(440, 10000)]),
      mp3,
    ],
    { encoding: 'utf8', env: nodeEnvironment },
  );
  const lines = stdout.split('\n').filter((line) => line && !line.startsWith('['));
  assert.deepEqual(lines, ['null', 'UnknownError', 'UnknownError', 'null'], stderr);
});
