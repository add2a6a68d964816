'use strict';
// A tune of plucked notes that never repeats, as a song for writeSong and as a recording of it.

function tuneKeys(count) {
  let seed = 7;
  return Array.from({ length: count }, () => {
    seed = (seed * 48271) % 2147483647;
    return 48 + (seed % 24);
  });
}

// `tempo` is the written one and `played` that of the recording, which begins with `leadIn` seconds of silence.
function makeTune({ bars, notesPerBar = 8, tempo = 120, played = tempo, leadIn = 0, rate = 44100 }) {
  const keys = tuneKeys(bars * notesPerBar);
  const barTime = (bar) => leadIn + (bar * 240) / played;
  const noteStart = (note) => Math.round(barTime(note / notesPerBar) * rate);

  const signal = new Float32Array(noteStart(keys.length) + rate);
  keys.forEach((key, note) => {
    const hertz = 440 * 2 ** ((key - 69) / 12);
    const sound = signal.subarray(noteStart(note), noteStart(note + 1));
    for (let i = 0; i < sound.length; i++)
      sound[i] = Math.exp((-8 * i) / rate) * ((((i * hertz) / rate) % 1) - 0.5);
  });

  const beats = keys.map((key) => ({ value: notesPerBar, keys: [key] }));
  const beatsOf = (_, bar) => beats.slice(bar * notesPerBar, (bar + 1) * notesPerBar);
  return { song: { tempo, tracks: [{ bars: Array.from({ length: bars }, beatsOf) }] }, signal, barTime };
}

module.exports = { makeTune };
