'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { vld, tempFile, resultOf, errorOf, callAsync } = require('./support/engine');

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

test('a byte-order mark before the declaration is passed over', async () => {
  const body =
    '<score-partwise><work><work-title>Marked</work-title></work><part-list><score-part/></part-list></score-partwise>';
  const plain = await resultOf('wsOpenScore', fileOf(body), '');
  const mark = Buffer.from([0xef, 0xbb, 0xbf]);
  const marked = tempFile('marked', Buffer.concat([mark, Buffer.from(`<?xml version="1.0"?>${body}`)]));
  assert.equal(await resultOf('wsOpenScore', marked, ''), plain);
  assert.equal(JSON.parse(await resultOf('wsReadInfo', marked)).info.title, 'Marked');
});

test('a time-wise document has no tracks, and a broken one fails', async () => {
  const timewise = fileOf('<score-timewise><part-list><score-part/></part-list></score-timewise>');
  assert.deepEqual(JSON.parse(await resultOf('wsOpenScore', timewise, '')).tracks, []);
  assert.equal(await errorOf('wsOpenScore', fileOf('<score-partwise>'), ''), 'ScoreIOErrRead');
});

test('only the header is parsed: the music after it is passed over, its divisions still read', async () => {
  const header = (partList) => `<!DOCTYPE score-partwise [<!ENTITY e "<part-list>">]>
    <score-partwise>
      <!-- </part-list> --><work><work-title a="</part-list>">Song</work-title></work>
      <part-list><score-part><part-name>Guitar <![CDATA[</part-list>]]></part-name></score-part>${partList}`;
  const cases = [
    // [what, body, resolution or error, track names]
    [
      'a whole document',
      `${header('</part-list>')}<part>${measure(5)}</part></score-partwise>`,
      240,
      ['Guitar </part-list>'],
    ],
    [
      'divisions of entities, sections and markup',
      `${header('</part-list>')}<part>${measure('&#55;')}${measure('<![CDATA[3]]>')}${measure('<!-- 9 -->11<x>13</x>')}${measure('')}` +
        '<measure><divisions>17</divisions><attributes><x><divisions>19</divisions></x></attributes></measure></part>',
      48 * 7 * 11,
      ['Guitar </part-list>'],
    ],
    [
      'an empty division a megabyte on',
      `${header('</part-list>')}<part>${'<measure/>'.repeat(120_000)}${measure('')}${measure(5)}</part></score-partwise>`,
      240,
      ['Guitar </part-list>'],
    ],
    [
      'music cut short',
      `${header('</part-list>')}<part>${measure(5)}<measure><note`,
      240,
      ['Guitar </part-list>'],
    ],
    [
      'music that is not well formed',
      `${header('</part-list>')}<part>${measure(5)}</x></y>`,
      240,
      ['Guitar </part-list>'],
    ],
    ['a header cut short', header(''), 'ScoreIOErrRead'],
    ['a header that is not well formed', header('</x></part-list>'), 'ScoreIOErrRead'],
    [
      'no part list',
      `<score-partwise><work><work-title>Song</work-title></work><part>${measure(5)}</part></score-partwise>`,
      240,
      [],
    ],
  ];
  for (const [what, body, expected, names] of cases) {
    const { error, result } = await callAsync('wsOpenScore', fileOf(body), '');
    if (typeof expected === 'string') {
      assert.equal(error, expected, what);
      continue;
    }
    assert.equal(error, null, what);
    const { info, resolution, tracks } = JSON.parse(result);
    assert.deepEqual(
      [info.title, resolution, tracks.map(({ name }) => name)],
      ['Song', expected, names],
      what,
    );
  }
});
