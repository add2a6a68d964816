'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test } = require('node:test');
const { vld, tempFile, resultOf } = require('../js/support/engine');
const { writeSong, bandSong } = require('../js/support/gpsong');
const { sine, wavFile, ffmpeg } = require('../js/support/sound');

const Rounds = 500;
const WarmUpRounds = 50;
const AllowedGrowthMB = 8;

Object.assign(process.env, {
  SDL_AUDIODRIVER: 'disk',
  SDL_DISKAUDIOFILE: '/dev/null',
  SDL_DISKAUDIODELAY: '1',
});
const song = writeSong(tempFile('band.gp5'), bandSong({ bars: 2 }));
const wav = tempFile('tone.wav', wavFile([sine(220, 22050), sine(330, 22050)]));
const recordings = ['mp3', 'flac', 'm4a'].map((extension) => tempFile(`tone.${extension}`));
ffmpeg('-i', wav, ...recordings);

async function round(recording) {
  await resultOf('auInit', '/usr/share/sounds/sf2/TimGM6mb.sf2', song);
  await resultOf('wsOpenSession', song, tempFile('band.vld'), recording, true);
  let reported = false;
  vld.auSetPlaybackTimeCallback(() => (reported = true));
  await resultOf('auPlay', false);
  await resultOf('auInitAnalyzer', recording, 7, 1, 1, 400, 10);
  await resultOf('auProcessNextTile', tempFile('flux.svg'), tempFile('roll.svg'));
  await resultOf('auInitEncoder', recording, tempFile('out.mp3'), 2, 0);
  await resultOf('auEncodeNextFrame');
  await resultOf('auCloseEncoder');
  await resultOf('auInitSynthEncoder', song, tempFile('out.mp3'), 0, 0);
  await resultOf('auEncodeNextSynthFrame');
  await resultOf('auCloseSynthEncoder');
  while (!reported) await resultOf('auGetPlaybackTime');
  await resultOf('wsSaveScore', tempFile('band.vld'));
  await resultOf('wsClose');
  await resultOf('auClose');
}

// The allocator holds on to a varying amount, so memory is the least that a stretch of rounds ends with.
async function usageAfter(rounds) {
  let megabytes = Infinity;
  for (let i = 0; i < rounds; i++) {
    await round(recordings[i % recordings.length]);
    const { rss, heapTotal } = process.memoryUsage();
    megabytes = Math.min(megabytes, Math.round((rss - heapTotal) / 1e6));
  }
  const count = (what) => fs.readdirSync(`/proc/self/${what}`).length;
  return { megabytes, threads: count('task'), files: count('fd') };
}

test('rounds of open, play, tile, export and close leave memory, threads and files flat', async (t) => {
  await usageAfter(WarmUpRounds);
  const early = await usageAfter(WarmUpRounds);
  await usageAfter(Rounds - 3 * WarmUpRounds);
  const late = await usageAfter(WarmUpRounds);
  t.diagnostic(JSON.stringify({ early, late }));
  assert.deepEqual([late.threads, late.files], [early.threads, early.files]);
  assert.ok(late.megabytes <= early.megabytes + AllowedGrowthMB);
});
