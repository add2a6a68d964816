'use strict';
// A song with a recording of its beats, for the tests that play.
const { vld, tempFile } = require('./engine');
const { bankBytes } = require('./bank');
const { writeSong } = require('./gpsong');
const { wavFile } = require('./sound');
const { openSession } = require('./speaker');

const Rate = 44100;
const BeatSeconds = 0.5;
const Beats = 16;
// The session's time line holds the recording 35 ms late, and the sync points 55 ms late.
const RecordingOffset = 0.035;
const SyncOffset = 0.055;
// When a beat falls on that time line; the recording opens with a beat of silence.
const beatTime = (beat) => RecordingOffset + (beat + 1) * BeatSeconds;

// A tone of a few milliseconds, centred on each beat.
function clickTrack(seconds) {
  const signal = new Float32Array(seconds * Rate);
  for (let beat = 0; beat < Beats; beat++) {
    const centre = Math.round((beatTime(beat) - RecordingOffset) * Rate);
    for (let i = -200; i <= 200; i++) signal[centre + i] = 0.4 * Math.exp(-((i / 60) ** 2)) * Math.cos(i / 5);
  }
  return signal;
}

const wholeNote = (key) => [{ value: 1, keys: [key] }];
const files = {
  bank: tempFile('tiny.sf2', bankBytes()),
  score: writeSong(tempFile('song.gp5'), {
    tracks: [{ bars: [69, 57, 69, 57].map(wholeNote) }, { bars: [76, 76, 76, 76].map(wholeNote) }],
  }),
  countIn: writeSong(tempFile('countin.gp5'), {
    tracks: [{ drum: true, bars: [Array(4).fill({ value: 4, keys: [37] })] }],
  }),
  recording: tempFile('beats.wav', wavFile([clickTrack(9)])),
};

// Lays the score's beats on the recording's, or so many seconds later.
function syncToBeats(recording, late = 0) {
  const { totalTicks } = JSON.parse(vld.wsGetScore());
  const point = (beat) => ({ t: beatTime(beat) - SyncOffset + late, b: (totalTicks * beat) / Beats });
  vld.wsSetSyncPointsForAudio(JSON.stringify([point(0), point(Beats)]), recording);
}

// Whatever the mixer does not name is silent.
function mix(mixer) {
  const off = { mute: true };
  vld.auMix(JSON.stringify({ synth: off, auxiliary: off, metronome: off, ...mixer }));
}

// Opens the song in step with its recording, which is on the left; the metronome is on the right.
function openSong(replacements = {}) {
  const chosen = { ...files, ...replacements };
  openSession(chosen);
  syncToBeats(chosen.recording);
  mix({ auxiliary: { pan: -1 }, metronome: { pan: 1 } });
}

module.exports = {
  Rate,
  BeatSeconds,
  RecordingOffset,
  beatTime,
  clickTrack,
  files,
  syncToBeats,
  mix,
  openSong,
};
