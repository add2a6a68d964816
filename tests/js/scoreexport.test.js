'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test, beforeEach, after } = require('node:test');
const { bankBytes } = require('./support/bank');
const { bytes, int32 } = require('./support/bytes');
const { vld, tempFile, resultOf, errorOf } = require('./support/engine');
const { writeSong, bandSong } = require('./support/gpsong');
const { decodeFile, pitchOf, centsBetween, rms } = require('./support/sound');

process.env.SDL_AUDIODRIVER = 'dummy';

const Rate = 44100;
const StepFrames = 4368;

const sineBank = tempFile('sine.sf2', bankBytes());
const mp3 = tempFile('score.mp3');

// A whole note on the fifth fret of the top string, bent up a tone over its second quarter.
function bentNote() {
  const points = [
    [0, 0],
    [15, 0],
    [30, 100],
    [60, 100],
  ];
  const bend = [1, int32(100), int32(points.length), points.map((point) => [point.map(int32), 0])];
  return bytes(0, -2, 0x40, [0x28, 1, 5], [0x01, bend]);
}

// Two bars of two seconds: the A of 440 Hz, plain and then bent.
const song = writeSong(tempFile('a.gp3'), {
  version: '3.00',
  tracks: [{ bars: [[{ value: 1, keys: [69] }], [bentNote()]] }],
});

function finishExport() {
  const steps = [];
  for (let frames; (frames = vld.auEncodeNextSynthFrame()) > 0;) steps.push(frames);
  vld.auCloseSynthEncoder();
  return steps;
}

function exported(score, pitch = 0, cents = 0) {
  vld.auInitSynthEncoder(score, mp3, pitch, cents);
  finishExport();
  return fs.readFileSync(mp3);
}

beforeEach(() => resultOf('auInit', sineBank, ''));
after(() => vld.auClose());

test('a score exports to an MP3 of the announced length', async () => {
  await resultOf('auInit', '/usr/share/sounds/sf2/TimGM6mb.sf2', '');
  const band = writeSong(tempFile('band.gp5'), bandSong({ bars: 2, tempo: 96 }));
  const total = await resultOf('auInitSynthEncoder', band, mp3, 0, 0);
  assert.equal(total, 5 * Rate);
  const wholeSteps = Array(Math.floor(total / StepFrames)).fill(StepFrames);
  assert.deepEqual(finishExport(), [...wholeSteps, total % StepFrames]);
  assert.equal(await errorOf('auEncodeNextSynthFrame'), 'UnknownError');

  const { rate, channels } = decodeFile(mp3);
  assert.deepEqual([rate, channels.length, channels[0].length], [Rate, 2, total]);
  assert.ok(rms(channels[0].subarray(total - Rate / 4, total)) > 0.01);
});

test('the MP3 begins with the first note and ends with the last', () => {
  exported(song);
  const [left] = decodeFile(mp3).channels;
  const level = rms(left.subarray(Rate, 2 * Rate));
  assert.ok(rms(left.subarray(0, Rate / 100)) > level / 2, 'silence at the start');
  // A note fades out over its last 200 frames.
  assert.ok(rms(left.subarray(-50)) < level / 4, 'cut at the end');
});

test('a note has its pitch and a bend arrives, also when transposed', () => {
  for (const [pitch, cents, shift] of [
    [0, 0, 0],
    [-3.9, 40.9, -260],
  ]) {
    exported(song, pitch, cents);
    const [left] = decodeFile(mp3).channels;
    for (const [from, to, bend] of [
      [0.2, 1.9, 0],
      [2.2, 2.5, 0],
      [3.2, 3.9, 200],
    ]) {
      const off = centsBetween(440, pitchOf(left.subarray(from * Rate, to * Rate))) - shift - bend;
      assert.ok(Math.abs(off) < 5, `${off} cents off at ${from} s`);
    }
  }
});

test('an export keeps its bank when the engine is closed or given another', async () => {
  const undisturbed = exported(song);
  for (const disturb of [() => vld.auClose(), () => vld.auInit('/usr/share/sounds/sf2/TimGM6mb.sf2', '')]) {
    await resultOf('auInit', sineBank, '');
    vld.auInitSynthEncoder(song, mp3, 0, 0);
    vld.auEncodeNextSynthFrame();
    disturb();
    finishExport();
    assert.ok(fs.readFileSync(mp3).equals(undisturbed));
  }
});

test('an export that cannot begin says why and leaves no file', async () => {
  const unwritten = tempFile('unwritten.mp3');
  const failure = (score) => errorOf('auInitSynthEncoder', score, unwritten, 0, 0);
  assert.equal(await failure(tempFile('notes.txt', 'This is no score.')), 'ScoreIOErrVersion');
  assert.equal(
    await errorOf('auInit', tempFile('cut.sf2', bankBytes().subarray(0, 900)), ''),
    'AudioErrSoundBank',
  );
  assert.equal(await failure(song), 'AudioErrSoundBank');
  assert.equal(fs.existsSync(unwritten), false);
});
