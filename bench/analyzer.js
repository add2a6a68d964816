'use strict';
const { setTimeout: sleep } = require('node:timers/promises');
const { bankBytes } = require('../tests/js/support/bank');
const { vld, tempFile, resultOf } = require('../tests/js/support/engine');
const { writeSong } = require('../tests/js/support/gpsong');
const { ffmpeg } = require('../tests/js/support/sound');
const { seconds, commandSeconds, report } = require('./support/bench');

// Five minutes of plucked notes over a bass and some noise. FFmpeg makes them, to keep this process small.
const file = tempFile('song.mp3');
const pluck = (hertz, perSecond) =>
  `0.3*exp(-4*mod(t*${perSecond},1))*(2*mod(t*${hertz}*pow(2,mod(7*floor(t*${perSecond}),12)/12),1)-1)`;
const channels = `${pluck(220, 4)}+0.02*random(0)|${pluck(55, 1)}+0.02*random(1)`;
ffmpeg(
  '-f',
  'lavfi',
  '-i',
  `aevalsrc='${channels}':d=12,aloop=24:529200`,
  '-b:a',
  '128k',
  '-compression_level',
  '9',
  file,
);

let tiles = 0;
function drawAll() {
  vld.auInitAnalyzer(file);
  while (vld.auProcessNextTile(tempFile(`flux${tiles}.svg`), tempFile(`roll${tiles}.svg`)) > 0) tiles++;
}

const memoryBefore = process.memoryUsage.rss();
const drawing = seconds(drawAll, 3);
const memoryAdded = process.resourceUsage().maxRSS * 1024 - memoryBefore;
const decoding = commandSeconds('ffmpeg', ['-threads', '1', '-i', file, '-f', 'null', '-']);

report('Tiles of a five-minute MP3: time over decoding', drawing / decoding, 'x', { atMost: 12 });
report('Tiles of a five-minute MP3: speed over real time', 300 / drawing, 'x');
report('Tiles of a five-minute MP3: memory added', memoryAdded / 1e6, 'MB', { atMost: 50 });

// The times of the transport calls that are made while a tile is being drawn.
async function transportTimesWhileDrawing() {
  process.env.SDL_AUDIODRIVER = 'dummy';
  vld.auInit(tempFile('bank.sf2', bankBytes()), '');
  vld.wsOpen(
    writeSong(tempFile('song.gp5'), { tracks: [{ bars: [[{ value: 1, keys: [69] }]] }] }),
    file,
    true,
  );
  vld.auInitAnalyzer(file, 7, 1, 1, 1e6, 10);

  let isDrawing = true;
  resultOf('auProcessNextTile', tempFile('flux.svg'), tempFile('roll.svg')).then(() => (isDrawing = false));
  const times = [];
  while (isDrawing) {
    for (const call of [vld.auPlay, vld.auGetPlaybackTime, vld.auPause]) times.push(seconds(call, 1));
    await sleep(10);
  }
  vld.auClose();
  return times;
}

transportTimesWhileDrawing().then((times) =>
  report('Transport calls while a tile is drawn: slowest', 1000 * Math.max(...times), 'ms', { atMost: 50 }),
);
