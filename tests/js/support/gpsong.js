'use strict';
// Writes Guitar Pro 3, 4 and 5 files from a description, in which everything may be left out:
//
//     writeSong(path, {
//         version: '5.10', title: 'Scale', artist: 'Anon', tempo: 90, key: -1,
//         bars: [{ timeSig: [3, 4], section: 'Intro', repeatStart: true }, { repeats: 1 }],
//         tracks: [{
//             name: 'Guitar', tuning: [40, 45, 50, 55, 59, 64], program: 24, capo: 0, drum: false,
//             bars: [
//                 [{ value: 2, keys: [48, 52, 55] }, { value: 4 }], // a chord and a rest
//                 [{ value: 2, dotted: true, tempo: 60, notes: [{ string: 0, fret: 3, tie: false }] }],
//             ],
//         }],
//     });
//
// A beat may also be a Buffer that holds its whole record.
const fs = require('node:fs');
const { bytes, int16, int32, spare } = require('./bytes');

const GuitarTuning = [40, 45, 50, 55, 59, 64];
const BassTuning = [28, 33, 38, 43];
const DrumTuning = [0, 0, 0, 0, 0, 0];
const DrumChannel = 9;
const DirectionSlots = 19;

const fixedText = (text, size) => [text.length, text, spare(size - text.length)];
const sizedText = (text) => [int32(text.length + 1), text.length, text];
const times = (count, make) => Array.from({ length: count }, (_, index) => make(index));
const flag = (condition, bit) => (condition ? bit : 0);

const tuningOf = (track) => track.tuning ?? (track.drum ? DrumTuning : GuitarTuning);
const channelOf = (track, index) => (track.drum ? DrumChannel : index + (index >= DrumChannel ? 1 : 0));

function header(song, version) {
  const { title = '', artist = '', tempo = 120, key = 0, swing = false, lyrics = {} } = song;
  const { track = -1, bar = 0, lines = [] } = lyrics;
  const texts = [
    title,
    'subtitle',
    artist,
    'album',
    'words',
    version >= 5 && 'music',
    'copyright',
    'tab',
    'hints',
  ];
  const lyricsLine = (text = '') => [int32(bar + 1), int32(text.length), text];
  return [
    texts.filter((text) => text !== false).map(sizedText),
    [int32(1), sizedText('notice')],
    version < 5 && Number(swing),
    version >= 4 && [int32(track + 1), times(5, (index) => lyricsLine(lines[index]))],
    version >= 5 && [spare(version > 5 ? 49 : 30), times(11, () => sizedText('page'))],
    [int32(tempo), version > 5 && spare(1), int32(key), version >= 4 && spare(1)],
  ];
}

function channels(tracks) {
  return times(64, (channel) => {
    const track = tracks.find((track, index) => channelOf(track, index) === channel);
    const { program = 24, volume = 16, balance = 8 } = track ?? {};
    return [int32(program), volume, balance, spare(6)];
  });
}

// `repeats` is how often play goes back from the bar; `ending` is the byte that marks an alternate ending.
function barHeader(bar, index, version) {
  const {
    timeSig = index === 0 && [4, 4],
    repeatStart,
    repeats,
    ending,
    section,
    key,
    tripletFeel = 0,
  } = bar;
  return [
    version >= 5 && index > 0 && spare(1),
    flag(timeSig, 0x03) |
      flag(repeatStart, 0x04) |
      flag(repeats, 0x08) |
      flag(ending, 0x10) |
      flag(section, 0x20) |
      flag(key, 0x40),
    timeSig,
    repeats && repeats + (version >= 5 ? 1 : 0),
    version < 5 && ending,
    section && [sizedText(section), spare(4)],
    key && [key.acc, Number(key.mode === 'm')],
    version >= 5 && [timeSig && spare(4), ending ?? 0, tripletFeel],
  ];
}

function trackHeader(track, index, version) {
  const tuning = tuningOf(track);
  const { name = `Track ${index + 1}`, capo = 0, strings = tuning.length } = track;
  return [
    spare(version === 5 || (version > 5 && index === 0) ? 2 : 1),
    fixedText(name, 40),
    [int32(strings), times(7, (k) => int32(tuning[tuning.length - 1 - k] ?? -1))],
    [spare(4), int32(track.channel ?? channelOf(track, index) + 1), spare(8), int32(capo), spare(4)],
    version === 5 && spare(44),
    version > 5 && [spare(49), sizedText('effect'), sizedText('category')],
  ];
}

// Puts each MIDI key, from the highest down, on the highest free string that can sound it.
function notesForKeys(keys, track) {
  const tuning = tuningOf(track).map((open) => open + (track.capo ?? 0));
  let string = tuning.length;
  return [...keys]
    .sort((a, b) => b - a)
    .map((key) => {
      do string--;
      while (string > 0 && tuning[string] > key);
      if (string < 0) throw new Error(`No string is left for key ${key}`);
      return { string, fret: key - tuning[string] };
    });
}

function tempoChange(tempo, version) {
  return [
    [-1, version >= 5 && spare(16), times(6, () => -1), version >= 5 && sizedText('')],
    [int32(tempo), spare(version > 5 ? 2 : 1), spare(Math.floor(version) - 3)],
    version > 5 && [sizedText(''), sizedText('')],
  ];
}

function beatRecord(beat, track, version) {
  if (Buffer.isBuffer(beat)) return beat;
  const { value = 4, dotted, tuplet, tempo } = beat;
  const notes = [...(beat.notes ?? notesForKeys(beat.keys ?? [], track))].sort((a, b) => b.string - a.string);
  const highestString = tuningOf(track).length - 1;
  return [
    flag(dotted, 0x01) | flag(tempo, 0x10) | flag(tuplet, 0x20),
    [Math.log2(value) - 2, tuplet && int32(tuplet), tempo && tempoChange(tempo, version)],
    notes.reduce((mask, { string }) => mask | (0x40 >> (highestString - string)), 0),
    notes.map(({ fret, tie }) => [0x20, tie ? 2 : 1, fret, version >= 5 && 0]),
    version >= 5 && [0, 0],
  ];
}

function trackBar(track, bar, version) {
  const voice = (beats = []) => [int32(beats.length), beats.map((beat) => beatRecord(beat, track, version))];
  return bytes(voice(track.bars?.[bar]), version >= 5 && [voice(track.secondVoice?.[bar]), 0]);
}

// `directions` maps a slot of the header's sign table to the index of the bar that carries the sign.
function songBytes(song) {
  const { version: versionText = '5.10', tracks = [{}], bars = [], directions = {} } = song;
  const version = Number(versionText);
  const barCount = Math.max(1, bars.length, ...tracks.map((track) => track.bars?.length ?? 0));
  return bytes(
    fixedText(`FICHIER GUITAR PRO v${versionText}`, 30),
    header(song, version),
    channels(tracks),
    version >= 5 && [times(DirectionSlots, (slot) => int16((directions[slot] ?? -2) + 1)), spare(4)],
    [int32(barCount), int32(tracks.length)],
    times(barCount, (index) => barHeader(bars[index] ?? {}, index, version)),
    tracks.map((track, index) => trackHeader(track, index, version)),
    version >= 5 && spare(version > 5 ? 1 : 2),
    times(barCount, (bar) => tracks.map((track) => trackBar(track, bar, version))),
  );
}

function writeSong(path, song) {
  fs.writeFileSync(path, songBytes(song));
  return path;
}

// Describes a band playing eighth notes: chords, a bass line, drums and a melody, and so on for further tracks.
function bandSong({ tracks = 4, bars = 16, tempo = 120 } = {}) {
  const roots = [45, 41, 48, 43, 50, 45, 47, 40];
  const parts = [
    { name: 'Rhythm', program: 27, keys: (root) => [root + 12, root + 19, root + 24] },
    { name: 'Bass', program: 33, tuning: BassTuning, keys: (root) => [root - 12] },
    { name: 'Drums', drum: true, keys: (root, step) => (step % 2 ? [42] : [42, step % 4 ? 38 : 36]) },
    { name: 'Lead', program: 29, keys: (root, step) => [root + 24 + [0, 7, 12, 7, 5, 7, 2, 0][step]] },
  ];
  const play = ({ keys, ...part }) => ({
    ...part,
    bars: times(bars, (bar) =>
      times(8, (step) => ({ value: 8, keys: keys(roots[bar % roots.length], step) })),
    ),
  });
  return { title: 'Band', tempo, tracks: times(tracks, (index) => play(parts[index % parts.length])) };
}

module.exports = { writeSong, songBytes, bandSong, fixedText, sizedText };
