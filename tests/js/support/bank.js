'use strict';
// A tiny SoundFont bank. Every melodic preset falls back to a sine, which is at 440 Hz on key 69; every
// percussion key, the metronome's included, is a click of 10 ms.
const { bytes, int16, int32 } = require('./bytes');

const Generator = { instrument: 41, sample: 53, sampleModes: 54, scaleTuning: 56 };
const Period = 100;

const zeros = (count) => Buffer.alloc(count);
const name = (text) => [text, zeros(20 - text.length)];
const chunk = (id, ...body) => [id, int32(bytes(body).length), body];
const generator = (kind, amount) => [int16(Generator[kind]), int16(amount)];
const bags = (...firstGenerators) => firstGenerators.map((index) => [int16(index), int16(0)]);
const preset = (title, bank, bag) => [name(title), int16(0), int16(bank), int16(bag), zeros(12)];

function sample(title, start, length, rate) {
  const [loopStart, loopEnd, rootKey, mono] = [start, start + Period, 69, 1];
  return [
    name(title),
    [start, start + length, loopStart, loopEnd, rate].map(int32),
    rootKey,
    0,
    int16(0),
    int16(mono),
  ];
}

function bankBytes() {
  const sine = Array.from({ length: 2 * Period }, (_, i) =>
    Math.round(16384 * Math.sin((2 * Math.PI * i) / Period)),
  );
  const click = Array(441).fill(32767);
  const records = [
    chunk('phdr', preset('Sine', 0, 0), preset('Click', 128, 1), preset('EOP', 0, 2)),
    chunk('pbag', bags(0, 1, 2)),
    chunk('pgen', generator('instrument', 0), generator('instrument', 1), zeros(4)),
    chunk(
      'inst',
      ['Sine', 'Click', 'EOI'].map((title, bag) => [name(title), int16(bag)]),
    ),
    chunk('ibag', bags(0, 2, 4)),
    chunk(
      'igen',
      generator('sampleModes', 1),
      generator('sample', 0),
      generator('scaleTuning', 0),
      generator('sample', 1),
      zeros(4),
    ),
    chunk(
      'shdr',
      sample('Sine', 0, sine.length, 440 * Period),
      sample('Click', sine.length, click.length, 44100),
      sample('EOS', 0, 0, 0),
    ),
  ];
  const lists = [['INFO'], ['sdta', chunk('smpl', [...sine, ...click].map(int16))], ['pdta', records]];
  return bytes(
    chunk(
      'RIFF',
      'sfbk',
      lists.map((list) => chunk('LIST', list)),
    ),
  );
}

module.exports = { bankBytes };
