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

function exportRecording(recording) {
  vld.auInitEncoder(recording, mp3, 0, 0);
  while (vld.auEncodeNextFrame() > 0);
  vld.auCloseEncoder();
}

// Only the heap counts: a longer loop also pages in Node's optimising compiler.
function megabytesAfterLastStep(recording) {
  const main = (engine, source, destination) => {
    engine.auInitEncoder(source, destination, 2, 0);
    while (engine.auEncodeNextFrame() > 0);
    console.log(require('node:fs').readFileSync('/proc/self/status', 'utf8'));
  };
  return /RssAnon:\s*(\d+)/.exec(runInProcess(main, { args: [recording, mp3] }).stdout)[1] / 1024;
}

const short = recordingOf(1);
const ours = seconds(() => exportRecording(short));
const theirs = commandSeconds('lame', ['--silent', '-b', '128', short, mp3], 5);
report('Recording export, times real time', 60 / ours, 'x');
report("Recording export, time over the lame command's", ours / theirs, 'x', { atMost: 1.25 });

// FFmpeg's seek index grows to a megabyte and no further.
const growth = megabytesAfterLastStep(recordingOf(20)) - megabytesAfterLastStep(short);
report('Recording export, memory for 20 minutes over that for 1', growth, 'MB', { atMost: 4 });
