'use strict';
// Opening a Guitar Pro 5 song, against the time that the front end needs just to parse the answer.
const { vld, tempFile, runInProcess } = require('../tests/js/support/engine');
const { writeSong, bandSong } = require('../tests/js/support/gpsong');
const { seconds, report } = require('./support/bench');

const songOf = (bars) => writeSong(tempFile(`${bars}.gp5`), bandSong({ tracks: 8, bars }));

function timeOpening(engine, file) {
  const start = process.cpuUsage();
  const answer = engine.wsOpenScore(file, '');
  const { user, system } = process.cpuUsage(start);
  if (answer) console.log(user + system);
}

// Opened again and again, a small song reuses the memory of the last run while a large one gets new pages from
// the system. In a process of its own each pays for its memory, so the two can be compared.
function firstOpening(file) {
  const run = () => JSON.parse(runInProcess(timeOpening, { args: [file] }).stdout);
  return Math.min(...Array.from({ length: 7 }, run));
}

const song = songOf(200);
const answer = vld.wsOpenScore(song, '');
const opening = seconds(() => vld.wsOpenScore(song, ''), 15);
const parsing = seconds(() => JSON.parse(answer).bars.length, 15);
report('Open a Guitar Pro 5 song of 8 tracks and 200 bars', opening * 1000, 'ms');
report('Opening it against JSON.parse of the answer', opening / parsing, 'x', { atMost: 4 });
report('Opening ten times the bars', firstOpening(songOf(2000)) / firstOpening(song), 'x', { atMost: 12 });
