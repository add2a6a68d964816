'use strict';
// Power Tab files, written from plain descriptions.
const { bytes, int16, int32, spare } = require('./bytes');

const text = (value = '') => [value.length < 0xff ? value.length : [0xff, int16(value.length)], value];

// Only the first array of a class spells its name out; the reader takes either form anywhere.
function array(objects = [], className = undefined) {
  const tag = int16(0x8001);
  const first = className ? [int16(0xffff), int16(1), int16(className.length), className] : tag;
  return [int16(objects.length), objects.map((object, i) => [i ? tag : first, object])];
}

const symbols = (list = []) => [list.length, list];

// Strings count from the highest, as in the file.
function note({ string = 0, fret = 0, flags = 0, ...rest }) {
  return [(string << 5) | fret, int16(flags), symbols(rest.symbols)];
}

function position({ at = 0, value = 1, grouping = 0, flags = 0, notes = [], ...rest }) {
  return [at, grouping, int32(flags), value, symbols(rest.symbols), array(notes.map(note))];
}

function barLine({ at = 0, line = 0, time = 0x1a, sign }) {
  return [at, line, spare(4), time, spare(2), text(sign)];
}

// A staff is a list of voices, each a list of positions.
function section({ start = {}, lines = [], endLine = 0, staves = [] }) {
  const staff = (voices) => [spare(5), [0, 1].map((voice) => array(voices[voice]?.map(position)))];
  const [direction, chordText, rhythmSlash] = [[0, 2, spare(4)], spare(7), spare(6)];
  return [
    [spare(16), endLine, spare(4), barLine(start)],
    [array([direction]), array([chordText]), array([rhythmSlash])],
    [array(staves.map(staff), 'CStaff'), array(lines.map(barLine))],
  ];
}

function guitar({ name, preset = 24, volume = 100, pan = 64, capo = 0, tuning = [64, 59, 55, 50, 45, 40] }) {
  return [
    0,
    text(name),
    preset,
    volume,
    pan,
    spare(4),
    capo,
    text('Tuning'),
    spare(1),
    tuning.length,
    tuning,
  ];
}

function score({ guitars = [{}], ins = [{ mask: 1 }], tempos = [], endings = [], sections = [] }) {
  const diagram = [spare(7), 6, spare(6)];
  const floatingText = [text('Let ring'), spare(17), text('Font'), spare(15)];
  return [
    array(guitars.map(guitar), 'CGuitar'),
    [array([diagram, diagram]), array([floatingText])],
    array(ins.map(({ section = 0, staff = 0, at = 0, mask }) => [int16(section), staff, at, spare(1), mask])),
    array(
      tempos.map(({ section = 0, at = 0, bpm, feel = 0 }) => [
        int16(section),
        at,
        int16(bpm),
        int16(feel),
        0,
      ]),
    ),
    array([spare(6)]),
    array(endings.map(({ section = 0, at, mask }) => [int16(section), at, spare(2), int16(mask)])),
    array(sections.map(section)),
  ];
}

const NO_HEADER = 2;

function powerTab({ version = 4, header = NO_HEADER, bass = {}, ...guitarScore }) {
  return bytes('ptab', int16(version), header, score(guitarScore), score(bass));
}

module.exports = { powerTab, text };
