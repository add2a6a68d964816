'use strict';
// Opening a Guitar Pro 5 song, against the time that the front end needs just to parse the answer.
const { vld, tempFile } = require('../tests/js/support/engine');
const { writeSong, bandSong } = require('../tests/js/support/gpsong');
const { seconds, report } = require('./support/bench');

function timeOpening(bars) {
  const file = writeSong(tempFile(`${bars}.gp5`), bandSong({ tracks: 8, bars }));
  const answer = vld.wsOpenScore(file, '');
  if (JSON.parse(answer).bars.length !== bars) throw new Error('The song did not open');
  return { open: seconds(() => vld.wsOpenScore(file, ''), 15), parse: seconds(() => JSON.parse(answer), 15) };
}

const song = timeOpening(200);
const tenfold = timeOpening(2000);
report('Open a Guitar Pro 5 song of 8 tracks and 200 bars', song.open * 1000, 'ms');
report('... against JSON.parse of the answer', song.open / song.parse, 'x', { atMost: 4 });
report('... with ten times the bars', tenfold.open / song.open, 'x', { atMost: 12 });
