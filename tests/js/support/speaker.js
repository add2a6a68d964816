'use strict';
// Hears the engine through SDL's disk driver, which writes into a FIFO. The audio thread gets only as far
// as the test has listened, so sound passes at the test's own pace however busy the machine is.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const { vld, tempFile } = require('./engine');
const { splitChannels } = require('./sound');

const GeneralMidiBank = '/usr/share/sounds/sf2/TimGM6mb.sf2';
const FrameBytes = 8;
const BlockBytes = 2048 * FrameBytes;

const fifo = tempFile('speaker');
execFileSync('mkfifo', [fifo]);
Object.assign(process.env, { SDL_AUDIODRIVER: 'disk', SDL_DISKAUDIOFILE: fifo, SDL_DISKAUDIODELAY: '0' });

function capacityOfFifo() {
  const probe = fs.openSync(fifo, fs.constants.O_RDWR | fs.constants.O_NONBLOCK);
  const capacity = fs.writeSync(probe, Buffer.alloc(1 << 22));
  fs.closeSync(probe);
  return capacity;
}

// How far the audio thread can be ahead of the listener: the FIFO, the driver's buffer and a block in the making.
const aheadBytes = capacityOfFifo() + 2 * BlockBytes;
let reader = null;

// A session cannot close while its audio thread waits for a listener.
function unplug() {
  if (reader !== null) fs.closeSync(reader);
  reader = null;
}
process.on('exit', unplug);

function read(size) {
  const bytes = Buffer.alloc(size);
  for (let done = 0; done < size;) done += fs.readSync(reader, bytes, done, size - done);
  return bytes;
}

function closeEngine() {
  unplug();
  vld.auClose();
}

// Starts the engine afresh, opens a session and answers its score.
function openSession({ score, recording = '', countIn = '', bank = GeneralMidiBank }) {
  closeEngine();
  reader = fs.openSync(fifo, 'r+');
  vld.auInit(bank, countIn);
  return JSON.parse(vld.wsOpen(score, recording, true));
}

// The [left, right] of at least so many seconds from now on, after a little of what came before.
function listen(seconds, rate = 44100) {
  return splitChannels(read(aheadBytes + Math.ceil(seconds * rate) * FrameBytes));
}

// Drops all that was mixed before now.
function skipToNow() {
  read(aheadBytes);
}

module.exports = { GeneralMidiBank, openSession, closeEngine, listen, skipToNow };
