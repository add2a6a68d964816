'use strict';
// The bytes of a workspace file, made and checked with Node's own zlib.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test } = require('node:test');
const zlib = require('node:zlib');
const { tempFile, resultOf } = require('./support/engine');

function headerOf(text) {
  const header = Buffer.from('VLD'.padEnd(16));
  header.writeBigUInt64LE(BigInt(text.length), 8);
  return header;
}

test('a file of version 0.2 is saved upgraded, as a header and one zlib stream', async () => {
  const bar = { timeSig: '3/4', key: { acc: 1, mode: '' } };
  const old = Buffer.from(
    JSON.stringify({
      version: 0.2,
      resolution: 48,
      info: { title: 'Étude' },
      bars: [bar, bar],
      tracks: [{ id: 0 }],
      layout: { tracks: [{ notation: 'tab' }] },
    }),
  );
  const file = tempFile('song.vld', Buffer.concat([headerOf(old), zlib.deflateSync(old)]));
  await resultOf('wsOpen', file, '', false);
  await resultOf('wsSaveScore', file);

  const bytes = fs.readFileSync(file);
  const { buffer: text, engine } = zlib.inflateSync(bytes.subarray(16), { info: true });
  assert.deepEqual(bytes.subarray(0, 16), headerOf(text));
  assert.equal(16 + engine.bytesWritten, bytes.length, 'the stream runs to the end of the file');

  const score = JSON.parse(text);
  assert.deepEqual([score.version, score.prevVersion, score.totalTicks], [1.1, 0.2, 0]);
  assert.equal(score.info.title, 'Étude');
  assert.deepEqual(score.tracks[0].layout, { notation: 'tab' });
  assert.deepEqual(score.bars, [
    { posTicks: 0, durTicks: 36, ...bar },
    { posTicks: 36, durTicks: 36 },
  ]);
});
