'use strict';
// Recordings whose headers lie about their rate or their length cost no more than their sound.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test } = require('node:test');
const { nodeEnvironment, tempFile, runInProcess } = require('./support/engine');
const { bankBytes } = require('./support/bank');
const { writeSong, bandSong } = require('./support/gpsong');
const { sine, wavFile, ffmpeg, decodeFile } = require('./support/sound');

const Seconds = 3;
const tone = (rate) => [sine(440, Seconds * rate, { rate }), sine(660, Seconds * rate, { rate })];

const files = {
  bank: tempFile('tiny.sf2', bankBytes()),
  score: writeSong(tempFile('band.gp5'), bandSong({ tracks: 2, bars: 4 })),
  mp3: tempFile('export.mp3'),
  tile: tempFile('tile.svg'),
};

// Encodes the tone at the rate, then lets the change tell lies in the file's bytes.
function encodeTone(name, rate, change) {
  const file = tempFile(name);
  ffmpeg('-i', tempFile('source.wav', wavFile(tone(rate), rate)), file);
  const bytes = fs.readFileSync(file);
  change(bytes);
  return tempFile(name, bytes);
}

const liars = {
  // Three seconds at 44100 Hz, of which the device would play 2048 frames a block, 32 s each.
  'a WAV that states 64 Hz': tempFile('slow.wav', wavFile(tone(44100), 64)),
  // The stream info's rate is the 20 bits from its byte 18 on.
  'a FLAC whose stream info states 128 Hz': encodeTone('slow.flac', 192000, (bytes) =>
    bytes.writeUIntBE((128 << 4) | (bytes[20] & 0x0f), 18, 3),
  ),
  // Each packet of PCM holds one frame, and the description's frames per packet follow its rate, format,
  // flags and bytes per packet. The times of the packets then leave a gap of 32768 frames after each frame.
  'a CAF whose packets claim 32769 frames': encodeTone('long.caf', 44100, (bytes) =>
    bytes.writeUInt32BE(32769, bytes.indexOf('desc') + 32),
  ),
};

// Makes every call that a recording meets, in a process of its own with a device that plays in real time, and
// times each step.
async function meetRecording(vld, { bank, score, mp3, tile, recording, answers }) {
  const met = { seconds: {} };
  const timed = async (step, work) => {
    const start = process.hrtime.bigint();
    const result = await work();
    met.seconds[step] = Number(process.hrtime.bigint() - start) / 1e9;
    return result;
  };
  const call = (name, ...args) =>
    timed(
      name,
      () =>
        new Promise((resolve) => vld[`${name}Async`](...args, (error, result) => resolve({ error, result }))),
    );
  vld.auInit(bank, '');
  met.open = (await call('wsOpen', score, recording, true)).error;
  met.rate = vld.auGetSampleRate();
  await call('auPlay', false);
  await call('wsClose');
  await call('auClose');

  vld.wsOpenScore(score, '');
  met.sync = JSON.parse((await call('wsAutoSync', recording)).result);
  met.analyzer = await call('auInitAnalyzer', recording, 7, 1, 1, 400, 10);
  met.tiles = 0;
  await timed('tiles', () => {
    for (let frames; (frames = vld.auProcessNextTile(tile, tile)) > 0;) met.tiles += frames;
  });
  met.export = await call('auInitEncoder', recording, mp3, 0, 0);
  await timed('export', () => {
    while (vld.auEncodeNextFrame() > 0);
    vld.auCloseEncoder();
  });
  require('node:fs').writeFileSync(answers, JSON.stringify(met));
  process.exit(0);
}

// A sanitizer's runtime makes every call slower by a factor of its own: under one, only the answers are checked.
const measures = !nodeEnvironment.LD_PRELOAD;

for (const [name, recording] of Object.entries(liars)) {
  test(`${name}: every call answers, and none finds it longer than its sound`, () => {
    fs.rmSync(files.mp3, { force: true });
    const answers = tempFile('answers.json');
    const { status, signal } = runInProcess(meetRecording, {
      args: [{ ...files, recording, answers }],
      env: { SDL_AUDIODRIVER: 'disk', SDL_DISKAUDIOFILE: '/dev/null' },
      timeout: 60000,
    });
    assert.equal(signal ?? status, 0);
    const met = JSON.parse(fs.readFileSync(answers, 'utf8'));
    for (const [step, seconds] of Object.entries(met.seconds)) {
      if (measures) assert.ok(seconds < 3, `${step} took ${seconds.toFixed(2)} s`);
    }

    const sound = decodeFile(recording);
    const frames = sound.channels[0].length;
    assert.ok(met.sync.totalTime <= frames / sound.rate + 1e-3, `${met.sync.totalTime} s`);
    if (met.rate === 0) {
      // A rate that no recording has is a recording that cannot be decoded.
      assert.deepEqual(
        [met.open, met.analyzer.error, met.export.error, met.sync.points],
        ['UnknownError', 'UnknownError', 'UnknownError', []],
      );
      assert.equal(fs.existsSync(files.mp3), false);
      return;
    }
    assert.deepEqual([met.open, met.rate], [null, sound.rate]);
    assert.deepEqual([met.analyzer.result, met.tiles], [Math.floor(frames / 990), Math.floor(frames / 990)]);
    assert.equal(met.export.result, frames);
    assert.ok(decodeFile(files.mp3).channels[0].length <= frames);
  });
}
