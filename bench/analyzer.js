'use strict';
const { vld, tempFile } = require('../tests/js/support/engine');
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
