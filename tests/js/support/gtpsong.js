'use strict';
// Writes Guitar Pro 1 and 2 files. `tracks` and each bar's `beats` are indexed by the file's track slot; a beat
// is the list of its fields from the duration on.
const { bytes, int32, spare } = require('./bytes');
const { fixedText } = require('./gpsong');

const GuitarTuning = [40, 45, 50, 55, 59, 64];

const byteSizedText = (text) => [text.length + 1, text.length, text];

function trackHeader({ name = 'Track', program = 24, drum, volume = 128, pan = 64, capo = 0 }, version) {
  const details = [int32(drum ? 99 : 24), byteSizedText(name), spare(1), int32(volume), int32(pan)];
  return [int32(program), version >= 1.03 && [details, spare(8), int32(capo)]];
}

function barRecord({ timeSig = [4, 4], repeatStart, repeats, ending, beats = [] }, tracks) {
  return [
    [timeSig, spare(6)],
    tracks.map((_, slot) => [spare(2), beats[slot]?.length ?? 0, spare(9)]),
    [spare(2), (repeatStart ? 1 : 0) | (repeats ? 2 : 0) | (ending ? 4 : 0), repeats, ending],
    tracks.map((_, slot) => beats[slot]?.map((beat) => [spare(4), beat])),
  ];
}

function oldSongBytes({
  version: versionText,
  title = '',
  artist = '',
  tempo = 120,
  swing,
  key = 0,
  ...song
}) {
  const version = Number(versionText);
  const tracks = Array.from({ length: version >= 1.03 ? 8 : 1 }, (_, slot) => song.tracks?.[slot] ?? {});
  return bytes(
    fixedText(`FICHIER ${version < 2 ? 'GUITARE' : 'GUITAR'} PRO v${versionText}`, 30),
    [title, artist, 'notes'].map(byteSizedText),
    [int32(tempo), int32(swing ? 1 : 0), version >= 1.03 && int32(key)],
    tracks.map(({ tuning = GuitarTuning }) => [
      version >= 1.02 && int32(tuning.length),
      [...tuning].reverse().map(int32),
    ]),
    int32(song.bars.length),
    tracks.map((track) => trackHeader(track, version)),
    version >= 1.03 && spare(10),
    song.bars.map((bar) => barRecord(bar, tracks)),
  );
}

module.exports = { oldSongBytes, byteSizedText };
