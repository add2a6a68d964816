'use strict';
// The recording export against the lame command, and its memory against the recording's length.
const { seconds, commandSeconds, report } = require('./support/bench');
const { vld, tempFile, runInProcess } = require('../tests/js/support/engine');
const { ffmpeg } = require('../tests/js/support/sound');

const mp3 = tempFile('export.mp3');

function recordingOf(minutes) {
  const file = tempFile(`${minutes}.wav`);
  const noise = (seed) => `anoisesrc=color=pink:amplitude=0.5:r=44100:d=${60 * minutes}:seed=${seed}`;
  ffmpeg('-filter_complex', `${noise(1)}[left];${noise(2)}[right];[left][right]amerge`, file);
  return file;
}

function exportRecording(engine, source, destination, pitch) {
  engine.auInitEncoder(source, destination, pitch, 0);
  while (engine.auEncodeNextFrame() > 0);
  engine.auCloseEncoder();
}

function peakMegabytes(recording) {
  const main = `(...args) => {
    (${exportRecording})(...args);
    console.log(process.resourceUsage().maxRSS / 1024);
  }`;
  return Number.parseFloat(runInProcess(main, { args: [recording, mp3, 2] }).stdout);
}

const short = recordingOf(1);
const ours = seconds(() => exportRecording(vld, short, mp3, 0));
const theirs = commandSeconds('lame', ['--silent', '-b', '128', short, mp3], 5);
report('Recording export, times real time', 60 / ours, 'x');
report("Recording export, time over the lame command's", ours / theirs, 'x', { atMost: 1.25 });

const growth = peakMegabytes(recordingOf(20)) - peakMegabytes(short);
report('Recording export, memory for 20 minutes over that for 1', growth, 'MB', { atMost: 4 });
