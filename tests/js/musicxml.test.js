'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { vld, tempFile, resultOf, errorOf } = require('./support/engine');

const fileOf = (body) => tempFile('song', Buffer.from(`<?xml version="1.0"?>${body}`, 'latin1'));
const measure = (divisions) =>
  `<measure><attributes><divisions>${divisions}</divisions></attributes></measure>`;

test('the header gives info, resolution and a track for each part', async () => {
  const file = fileOf(`
    <score-partwise>
      <work><work-title>Caf\xe9 <![CDATA[song]]></work-title></work>
      <identification>
        <creator type="lyricist">Poet</creator><creator type="composer">Composer</creator>
        <rights>First</rights><rights>Second</rights>
      </identification>
      <part-list>
        <part-group type="start"/>
        <score-part><part-name>Guitar</part-name></score-part><score-part/>
        <part-group type="stop"/>
      </part-list>
      <part>${measure(5)}${measure('abc')}</part><part>${measure(7)}</part>
    </score-partwise>`);
  const score = JSON.parse(await resultOf('wsOpenScore', file, ''));
  const { info, resolution, tracks, bars } = score;
  assert.deepEqual([info.title, info.artist, info.copyright], ["Caf' song", 'Composer', 'First']);
  assert.deepEqual([resolution, bars], [48 * 5 * 7, []]);
  assert.deepEqual(
    tracks.map(({ name, type, staves }) => [name, type, staves[0].clefs[0].type]),
    [
      ['Guitar', 'standard', 'treble'],
      ['', 'standard', 'treble'],
    ],
  );
  assert.deepEqual(JSON.parse(vld.wsReadInfo(file)).tracks, tracks);
});

test('a time-wise document has no tracks, and a broken one fails', async () => {
  const timewise = fileOf('<score-timewise><part-list><score-part/></part-list></score-timewise>');
  assert.deepEqual(JSON.parse(await resultOf('wsOpenScore', timewise, '')).tracks, []);
  assert.equal(await errorOf('wsOpenScore', fileOf('<score-partwise>'), ''), 'ScoreIOErrRead');
});
