'use strict';
const { tempFile, runInProcess } = require('../tests/js/support/engine');
const { writeSong } = require('../tests/js/support/gpsong');
const { writeLoopedPiece } = require('../tests/js/support/longpiece');
const { wavFile, ffmpeg } = require('../tests/js/support/sound');
const { makeTune } = require('../tests/js/support/tune');
const { commandSeconds, report } = require('./support/bench');

// Four minutes of sixteenth notes at one tempo: about 500 beats a minute make the matrices nearly as large
// as a recording of that length can.
const Bars = 124;
const { song, signal } = makeTune({ bars: Bars, notesPerBar: 16, tempo: 120, played: 126, leadIn: 2.8 });
const score = writeSong(tempFile('tune.gp5'), song);
const recording = tempFile('tune.mp3');
const withHiss = () => signal.map((sample) => 0.5 * sample + 0.01 * (Math.random() - 0.5));
ffmpeg(
  '-i',
  tempFile('tune.wav', wavFile([withHiss(), withHiss()])),
  '-b:a',
  '128k',
  '-compression_level',
  '9',
  recording,
);

// In a process of its own, so that the peak memory is not that of making the recording.
function align(vld, score, recording, benchModule, runs) {
  vld.wsOpenScore(score, '');
  let points;
  const seconds = require(benchModule).seconds(
    () => ({ points } = JSON.parse(vld.wsAutoSync(recording))),
    runs,
  );
  const [, peakKB] = require('node:fs')
    .readFileSync('/proc/self/status', 'utf8')
    .match(/VmHWM:\s*(\d+)/);
  console.log(JSON.stringify({ seconds, peakKB, points: points.length }));
}

function measure(score, recording, runs) {
  const args = [score, recording, require.resolve('./support/bench'), runs];
  const result = runInProcess(align, { args, timeout: 1200000 });
  if (result.status !== 0) throw new Error(result.stderr);
  const decoding = commandSeconds('ffmpeg', ['-threads', '1', '-i', recording, '-f', 'null', '-']);
  return { ...JSON.parse(result.stdout), decoding };
}

const { seconds, peakKB, points, decoding } = measure(score, recording, 3);
const name = 'Automatic sync of a four-minute MP3';
report(`${name}: time over decoding`, seconds / decoding, 'x', { atMost: 7 });
report(`${name}: speed over real time`, 240 / seconds, 'x');
report(`${name}: peak memory of the process`, (peakKB * 1024) / 1e6, 'MB', { atMost: 200 });
report(`${name}: points`, points, `of ${Bars}`, { atLeast: Bars });

// A tune of a minute played thirty times over, its bars repeated in a workspace file: the matrices of one long
// region, which grow with the square of its length.
const long = writeLoopedPiece('thirty', { minutes: 30, rate: 44100 });
const longRecording = tempFile('thirty.mp3');
ffmpeg('-i', long.recording, '-b:a', '128k', longRecording);
const thirty = measure(long.score, longRecording, 1);
const longName = 'Automatic sync of a 30-minute MP3';
report(`${longName}: time over decoding`, thirty.seconds / thirty.decoding, 'x', { atMost: 14 });
report(`${longName}: peak memory of the process`, (thirty.peakKB * 1024) / 1e6, 'MB', { atMost: 512 });
report(`${longName}: points`, thirty.points, `of ${long.barTimes.length}`, {
  atLeast: 0.95 * long.barTimes.length,
});
