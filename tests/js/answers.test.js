'use strict';
// Each plain form answers what vld.d.ts declares, null included, for good arguments and for wrong ones.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { functions } = require('./support/declarations');
const { vld, tempFile } = require('./support/engine');
const { files } = require('./support/session');

// Sound goes nowhere, so that no call waits for a listener.
Object.assign(process.env, {
  SDL_AUDIODRIVER: 'disk',
  SDL_DISKAUDIOFILE: '/dev/null',
  SDL_DISKAUDIODELAY: '1',
});

const isOpen = () => vld.auGetSampleRate() > 0 && vld.wsGetScore() !== null;

function closeEngine() {
  vld.auClose();
  vld.wsClose();
}

// Opening a session takes a tenth of a second, so one lasts until a call closes it.
function openSession() {
  if (isOpen()) return;
  vld.auInit(files.bank, files.countIn);
  vld.wsOpenSession(files.score, '', files.recording, true);
}

// Whether a value is of a declared type. Json<T> is held as text that parses; T itself is checked elsewhere.
function fits(value, type) {
  return type.split(' | ').some((alternative) => {
    if (alternative === 'null') return value === null;
    if (alternative === 'string' || alternative === 'number') return typeof value === alternative;
    if (alternative === 'string[]')
      return Array.isArray(value) && value.every((item) => typeof item === 'string');
    if (/^Json<.*>$/.test(alternative)) return typeof value === 'string' && isJson(value);
    const members = alternative.match(/^\{ (.*) \}$/)?.[1].split('; ');
    if (members) {
      const typed = members.map((member) => member.match(/^(\w+): (.*)$/).slice(1));
      return typeof value === 'object' && value !== null && typed.every(([key, of]) => fits(value[key], of));
    }
    throw new Error(`The test does not know the type ${alternative}`);
  });
}

function isJson(text) {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

// An argument of another kind than the declared one, and an argument of the right kind that names nothing usable.
const otherKind = ({ type }) => (type.startsWith('string') || type.startsWith('Json') ? 42 : 'forty-two');
const unusable = ({ name, type }) => {
  if (type.startsWith('Json')) return '{"truncated": ';
  if (type.startsWith('string'))
    return name.endsWith('Path') || name === 'path' ? tempFile('missing') : 'nonsense';
  if (type.startsWith('number')) return -1e9;
  return true;
};

const flux = tempFile('flux.svg');
const roll = tempFile('roll.svg');
const mp3 = tempFile('answers.mp3');
const good = {
  initLog: ['', 'warn'],
  setErrorCallback: [() => {}],
  silenceErrors: [false],
  encrypt: ['text'],
  decrypt: [vld.encrypt('text')],
  getToken: [],
  wsReadInfo: [files.score],
  wsOpen: [files.score, files.recording, true],
  wsOpenScore: [files.score, tempFile('answers.vld')],
  wsOpenSession: [files.score, tempFile('answers.vld'), files.recording, true],
  wsClose: [],
  wsGetScore: [],
  wsSaveScore: [tempFile('answers.vld')],
  wsGetSync: [],
  wsSetSync: [
    JSON.stringify({ checksum: vld.wsGetChecksum(files.recording), totalTime: 8, points: [{ t: 0, b: 0 }] }),
  ],
  wsClearSync: [files.recording],
  wsAutoSync: [files.recording],
  wsCancelAutoSync: [],
  wsSetSyncData: [JSON.stringify({ checksum: vld.wsGetChecksum(files.recording), totalTime: 8, points: [] })],
  wsSetSyncPointsForAudio: [JSON.stringify([{ t: 1, b: 0 }]), files.recording],
  wsGetInfo: [],
  wsSetInfo: [JSON.stringify({ title: 'Answers' })],
  wsGetSettings: [],
  wsSetSettings: ['{"zoom": 2}'],
  wsGetMixer: [],
  wsSetMixer: ['{}'],
  wsGetLayoutForTrack: [0],
  wsSetLayoutForTrack: [JSON.stringify({ notation: 'tab' }), 0],
  wsGetMixedTracks: [],
  wsSetMixedTracks: ['[]'],
  wsSetMetronomeKeys: [76, 77],
  wsGetTrackEvents: [0],
  wsGetChecksum: [files.recording],
  auInit: [files.bank, files.countIn],
  auClose: [],
  auGetDevice: [],
  auSetDevice: [''],
  auGetDeviceList: [],
  auGetSampleRate: [],
  auGetWaveformResolution: [],
  auSetPlaybackTimeCallback: [() => {}],
  auSetDeviceChangeCallback: [() => {}],
  auInitAnalyzer: [files.recording, 7, 1, 1, 400, 10],
  auProcessNextTile: [flux, roll],
  auPlay: [false],
  auPause: [],
  auSeek: [1],
  auGetPlaybackTime: [],
  auTest: [1],
  auFinishTest: [1],
  auSetSpeed: [0.75],
  auSetLoop: [1, 2],
  auSetLoopTimes: [2],
  auMix: ['{}'],
  auSaveArtwork: [files.recording, tempFile('cover.jpg')],
  auGetTags: [files.recording],
  auCloseAnalyzer: [],
  auSetSpectrogramColors: ['#000,#fff'],
  auSetFluxColor: ['#f00'],
  auInitEncoder: [files.recording, mp3, 0, 0],
  auEncodeNextFrame: [],
  auCloseEncoder: [],
  auInitSynthEncoder: [files.score, mp3, 0, 0],
  auEncodeNextSynthFrame: [],
  auCloseSynthEncoder: [],
};

test('every plain form answers its declared type, for good and for wrong arguments, with and without a session', () => {
  assert.deepEqual(
    Object.keys(good),
    functions.map(({ name }) => name),
  );
  const misfits = [];
  for (const session of [true, false]) {
    for (const { name, parameters, result } of functions) {
      const calls = {
        good: good[name],
        'no arguments': [],
        nulls: parameters.map(() => null),
        'arguments of another kind': parameters.map(otherKind),
        'unusable arguments': parameters.map(unusable),
      };
      for (const [kind, args] of Object.entries(calls)) {
        if (session) openSession();
        else closeEngine();
        // The step calls follow the calls that prepare them.
        if (name === 'auProcessNextTile') vld.auInitAnalyzer(files.recording);
        if (name === 'auEncodeNextFrame') vld.auInitEncoder(files.recording, mp3, 0, 0);
        if (name === 'auEncodeNextSynthFrame') vld.auInitSynthEncoder(files.score, mp3, 0, 0);
        const answer = vld[name](...args);
        const situation = `${name} with ${kind}, ${session ? 'in a session' : 'with nothing open'}`;
        if (!fits(answer, result)) misfits.push(`${situation}: ${JSON.stringify(answer)}, not ${result}`);
      }
    }
  }
  closeEngine();
  assert.deepEqual(misfits, []);
});
