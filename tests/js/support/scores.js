'use strict';
// Opening score files from their bytes, and looking into the score that comes back.
const { tempFile, resultOf, errorOf } = require('./engine');

const openBytes = async (content) =>
  JSON.parse(await resultOf('wsOpenScore', tempFile('score', content), ''));
const infoOfBytes = async (content) => JSON.parse(await resultOf('wsReadInfo', tempFile('score', content)));
const errorOfBytes = (content) => errorOf('wsOpenScore', tempFile('score', content), '');

const beatsOf = (score, track = 0) => score.tracks[track].patterns.flatMap((pattern) => pattern.beats);
const keysOf = (score, track = 0) =>
  beatsOf(score, track).map(({ notes = [] }) => notes.map((note) => note.key));

// The modifiers, effects and links of a beat as "type/subType@note", in that order.
function techniquesOf({ modifiers = [], effects = [], links = [] }) {
  const nameOf = ({ type, subType, index }) => [
    type,
    subType && `/${subType}`,
    index >= 0 ? `@${index}` : '',
  ];
  return [...modifiers, ...effects, ...links].map((entry) => nameOf(entry).join('')).join(' ');
}

// The frets of a chord diagram as "string:fret".
const diagramOf = ({ frets = [] }) => frets.map(({ str, fret }) => `${str}:${fret}`).join(' ');

module.exports = { openBytes, infoOfBytes, errorOfBytes, beatsOf, keysOf, techniquesOf, diagramOf };
