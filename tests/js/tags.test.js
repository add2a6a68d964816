'use strict';
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const { test } = require('node:test');
const { vld, tempFile, callAsync, resultOf } = require('./support/engine');
const { sine, wavFile, ffmpeg } = require('./support/sound');

const tags = { title: 'Étude für 吉他 🎸', artist: 'Дуэт' };
const wav = tempFile('plain.wav', wavFile([sine(440, 5000)]));
const covers = ['red', 'blue'].map((colour) => {
  const file = tempFile(`${colour}.png`);
  ffmpeg('-f', 'lavfi', '-i', `color=${colour}:size=16x16`, '-frames:v', '1', file);
  return file;
});

function encode(name, ...options) {
  ffmpeg('-i', wav, ...options, tempFile(name));
  return tempFile(name);
}

const [mp3, m4a, flac] = ['song.MP3', 'song.m4a', 'song.flac'].map((name) =>
  encode(
    name,
    ...covers.flatMap((cover) => ['-i', cover]),
    ...'-map 0 -map 1 -map 2 -c:v copy -disposition:v attached_pic'.split(' '),
    ...Object.entries(tags).flatMap(([key, text]) => ['-metadata', `${key}=${text}`]),
  ),
);
const untagged = encode('untagged.mp3', '-id3v2_version', '0');
// Opening a pipe would wait for a writer that never comes.
const pipe = tempFile('pipe.mp3');
execFileSync('mkfifo', [pipe]);

test('title and artist arrive in any script', async () => {
  for (const file of [mp3, m4a, flac]) assert.deepEqual(await resultOf('auGetTags', file), tags);
  assert.deepEqual(vld.auGetTags(untagged), { title: '', artist: '' });
});

test('a missing or foreign file has no tags, and fails', async () => {
  for (const [file, error] of [
    ['', 'AudioErrRead'],
    [tempFile('missing.mp3'), 'AudioErrRead'],
    [tempFile('notes.txt', 'no sound'), 'AudioErrDecode'],
    [tempFile(''), 'AudioErrRead'],
    [pipe, 'AudioErrRead'],
  ]) {
    assert.deepEqual(await callAsync('auGetTags', file), { error, result: null }, file);
  }
});

test('the first cover of an MP3 or M4A is saved as it is stored', () => {
  for (const file of [mp3, m4a]) {
    const image = `${file}.jpg`;
    assert.equal(vld.auSaveArtwork(file, image), 1);
    assert.deepEqual(fs.readFileSync(image), fs.readFileSync(covers[0]));
  }
});

test('without a cover to save, no file is made', () => {
  const image = tempFile('none.png');
  const foreign = [
    tempFile('text.m4a', 'no sound'),
    tempFile('empty.mp3', ''),
    tempFile('missing.mp3'),
    pipe,
  ];
  for (const file of [flac, untagged, encode('untagged.m4a'), ...foreign]) {
    assert.equal(vld.auSaveArtwork(file, image), 0);
  }
  assert.equal(fs.existsSync(image), false);
});

test('a cover that cannot be written whole, or only over the recording, answers 0', () => {
  for (const image of [tempFile('missing/cover.png'), '/dev/full', mp3]) {
    assert.equal(vld.auSaveArtwork(mp3, image), 0);
  }
  assert.deepEqual(vld.auGetTags(mp3), tags);
});
