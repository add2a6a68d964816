'use strict';
// The peak memory of opening the largest real song, and of opening its workspace file. Measures the files
// given as arguments, or else the largest score of the real files that lie beside the project where they are
// available, or else a generated song.
const fs = require('node:fs');
const path = require('node:path');
const { tempFile, runInProcess } = require('../tests/js/support/engine');
const { writeSong, bandSong } = require('../tests/js/support/gpsong');
const { report } = require('./support/bench');

const RealFiles = ['corpus', 'alignment'].map((name) => path.join(__dirname, '..', '..', 'shared', name));
const ScoreFile = /\.(gp[345x]?|ptb|musicxml|xml)$/;

function scoresIn(folder) {
  if (!fs.existsSync(folder)) return [];
  return fs
    .readdirSync(folder, { recursive: true })
    .map((name) => path.join(folder, name))
    .filter((file) => ScoreFile.test(file) && fs.statSync(file).isFile());
}

function largestRealSong() {
  const sizeOf = (file) => fs.statSync(file).size;
  const files = RealFiles.flatMap(scoresIn).sort((a, b) => sizeOf(b) - sizeOf(a));
  return files[0] ?? writeSong(tempFile('band.gp5'), bandSong({ tracks: 5, bars: 100 }));
}

// In a process of its own, so that the peak is that of the opening alone.
function peakOfOpening(vld, file) {
  if (!vld.wsOpenScore(file, '')) throw new Error(`${file} did not open`);
  const status = require('node:fs').readFileSync('/proc/self/status', 'utf8');
  console.log(status.match(/VmHWM:\s*(\d+)/)[1]);
}

function saveWorkspace(vld, file, workspace) {
  if (!vld.wsOpenScore(file, '')) throw new Error(`${file} did not open`);
  vld.wsSaveScore(workspace);
}

function run(main, ...args) {
  const { status, stdout, stderr } = runInProcess(main, { args });
  if (status !== 0) throw new Error(stderr);
  return stdout;
}

const peakMegabytes = (file) => (Number(run(peakOfOpening, file).trim().split('\n').at(-1)) * 1024) / 1e6;

for (const file of process.argv.length > 2 ? process.argv.slice(2) : [largestRealSong()]) {
  const name = `Open the largest song (${path.basename(file)}, ${Math.round(fs.statSync(file).size / 1000)} kB)`;
  report(`${name}: peak memory of the process`, peakMegabytes(file), 'MB', { atMost: 120 });
  const workspace = tempFile('largest.vld');
  run(saveWorkspace, file, workspace);
  report('... its workspace file, saved and opened again', peakMegabytes(workspace), 'MB', { atMost: 120 });
}
