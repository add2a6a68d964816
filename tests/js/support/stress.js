'use strict';
// node stress.js <seed> <seconds>
// Calls all functions at random, in both forms, with good, missing, mistyped and extreme arguments and with
// damaged files, while sound plays. It fails unless every completion callback is called exactly once.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { functions } = require('./declarations');
const { vld, tempFile } = require('./engine');
const { writeSong, bandSong } = require('./gpsong');
const { sine, wavFile, ffmpeg } = require('./sound');

const [seed, seconds] = process.argv.slice(2).map(Number);
const MostInFlight = 24;

let state = seed;
function random() {
  state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
  return state / 2 ** 32;
}
const below = (limit) => Math.floor(random() * limit);
const pick = (list) => list[below(list.length)];
const oneOf =
  (...list) =>
  () =>
    pick(list);

// Wild texts serve as paths too.
process.chdir(path.dirname(tempFile('any')));

const Extremes = [
  0,
  -0,
  -1,
  0.5,
  1e-9,
  127,
  1e4,
  2 ** 31,
  -(2 ** 31),
  2 ** 53,
  1e30,
  -1e30,
  1e308,
  Infinity,
  NaN,
];
const Wild = [...Extremes, null, undefined, true, {}, [], '', '.', 'junk', '{', '\ud800\0', 'x'.repeat(5000)];

function damagedCopy(file) {
  const bytes = fs.readFileSync(file);
  for (let count = 1 + below(8); count > 0; count--)
    bytes[below(pick([200, 2000, bytes.length]))] = below(256);
  return tempFile(
    `damaged${below(8)}${path.extname(file)}`,
    random() < 0.3 ? bytes.subarray(0, below(bytes.length)) : bytes,
  );
}

// The JSON of a value in which about `count` members have been replaced by wild ones.
function twisted(value, count) {
  const share = count / JSON.stringify(value).split(/[,:]/).length;
  return JSON.stringify(value, (key, member) => (random() < share ? pick(Wild) : member)) ?? '';
}

const scores = [
  writeSong(tempFile('band.gp5'), bandSong({ tracks: 4, bars: 12 })),
  writeSong(tempFile('short.gp3'), { ...bandSong({ tracks: 1, bars: 1 }), version: '3.00' }),
];
const scoreJSON = JSON.parse(vld.wsOpenScore(scores[0], ''));
function twistedScore() {
  const json = Buffer.from(twisted(scoreJSON, 20));
  const header = Buffer.from('VLD'.padEnd(16));
  header.writeBigUInt64LE(BigInt(json.length), 8);
  return tempFile(`twisted${below(8)}.vld`, Buffer.concat([header, zlib.deflateSync(json)]));
}

const recordings = [
  tempFile('stereo.wav', wavFile([sine(220, 66150), sine(330, 66150)])),
  tempFile('mono.wav', wavFile([sine(440, 3000, { rate: 8000 })], 8000)),
  ...['mp3', 'flac', 'm4a', 'ogg'].map((extension) => tempFile(`coded.${extension}`)),
];
ffmpeg('-i', recordings[0], '-metadata', 'title=Tone', ...recordings.slice(2));

const bank = '/usr/share/sounds/sf2/TimGM6mb.sf2';
const sometimesDamaged = (files) => () => (random() < 0.15 ? damagedCopy(pick(files)) : pick(files));
const score = () => (random() < 0.25 ? twistedScore() : sometimesDamaged(scores)());
const recording = sometimesDamaged(recordings);
const output = (extension) => oneOf(`out.${extension}`, `other.${extension}`, `no/folder.${extension}`);
const json = (make) => () => twisted(make(), pick([0, 0, 1, 4]));
const time = () => random() * 4 - 0.5;
const item = () => ({
  volume: random(),
  pan: time() / 2,
  mute: random() < 0.2,
  pitch: below(25) - 12,
  cents: below(50),
});
const points = () => [0, 1, 2].map((bar) => ({ t: bar + time(), b: 48 * bar }));

// A good value for each argument, by its declared name.
const goodValues = {
  path: () => pick([score, recording])(),
  scorePath: score,
  importPath: score,
  countInPath: oneOf('', scores[1]),
  workspacePath: output('vld'),
  audioPath: () => (random() < 0.2 ? '' : recording()),
  soundFontPath: oneOf(bank),
  fluxPath: output('svg'),
  rollPath: output('svg'),
  imagePath: output('png'),
  mp3Path: output('mp3'),
  level: oneOf('error', 'verbose'),
  callback: oneOf(null, () => {}),
  sync: json(() => ({
    checksum: pick(['', 'a', 'b']),
    totalTime: 9,
    totalTicks: 576,
    resolution: 48,
    points: points(),
  })),
  points: json(points),
  mixer: json(() => ({ tracks: [item(), item()], synth: item(), auxiliary: item(), metronome: item() })),
  info: json(() => ({ title: 'Title' })),
  settings: json(() => ({ zoom: [1, 2] })),
  layout: json(() => ({ notation: 'tab', chordsRef: 0 })),
  tracks: json(() => [{ id: 0, jumps: [{ barId: 1, trackId: 0 }] }]),
  speed: () => 0.2 + 2 * random(),
  tileFrames: oneOf(7, 400),
};
const kinds = [
  [/^(silence|startSession|withCountIn)$/, oneOf(true, true, false)],
  [/^(time|start|end)$/, time],
  [/^(text|scrambled|name|colors?)$/, oneOf('', 'red', '"><script>')],
  [/./, () => below(8)],
];

function argumentFor(name, parameter) {
  if (random() < 0.1) return pick(random() < 0.5 ? Extremes : Wild);
  if (name === 'initLog' && parameter === 'path') return pick(['', 'stress.log']);
  return (goodValues[parameter] ?? kinds.find(([pattern]) => pattern.test(parameter))[1])();
}

const answers = [];
let inFlight = 0;

function call(name, args, parameterCount) {
  if (random() < 0.5) return vld[name](...args);
  if (args.length < parameterCount) return vld[`${name}Async`](...args);
  const index = answers.push(0) - 1;
  inFlight++;
  const done = () => {
    answers[index]++;
    inFlight--;
  };
  vld[`${name}Async`](...args, done, () => {});
}

function callAtRandom() {
  const { name, parameters } = pick(functions);
  // Calls that end the sound would otherwise leave little of it.
  if (/^(auInit|auClose|wsClose|wsOpenScore)$/.test(name) && random() < 0.8) return;
  const args = parameters.map((parameter) => argumentFor(name, parameter));
  call(name, random() < 0.05 ? args.slice(0, below(args.length)) : args, parameters.length);
}

function startSound() {
  if (vld.auGetSampleRate() === 0) vld.auInit(bank, scores[1]);
  vld.wsOpenSession(scores[0], '', pick(recordings), true);
  vld.auSetPlaybackTimeCallback(() => vld.auGetPlaybackTime());
  vld.auPlay();
}

async function main() {
  const turn = () => new Promise((resolve) => setTimeout(resolve, 1));
  let calls = 0;
  for (const end = Date.now() + 1000 * seconds; Date.now() < end; calls++) {
    if (calls % 200 === 0) startSound();
    callAtRandom();
    if (inFlight > 0 && random() < 0.02) vld.wait();
    while (inFlight > MostInFlight || random() < 0.1) await turn();
  }
  process.once('beforeExit', () => {
    assert.ok(
      answers.every((count) => count === 1),
      'a completion callback was not called exactly once',
    );
    console.error(`${calls} calls, ${answers.length} completions`);
  });
}

main();
