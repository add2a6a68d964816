'use strict';
// node scripts/roundtrip.js <vld.node> <folders of scores...>
// Saves every score below the folders that opens, opens the workspace file again and compares the two scores.
// A save that does not open again, or opens as another score, fails the run.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { fail } = require('./common');

const [addon, ...folders] = process.argv.slice(2);
if (!addon || folders.length === 0)
  fail('usage: node scripts/roundtrip.js <vld.node> <folders of scores...>');
const vld = require(path.resolve(addon));

const scoresIn = (folder) =>
  fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const name = path.join(folder, entry.name);
    if (entry.isDirectory()) return scoresIn(name);
    return entry.isFile() && !/\.(js|json|md)$/.test(name) ? [name] : [];
  });

// A workspace file drops the chords tracks without progressions and the lyrics tracks without lines that an
// import of MusicXML keeps, and the layouts' references to them: the one difference that a save may make.
function asSaved(score) {
  const newIndices = (list, isEmpty) => {
    let next = 0;
    return list.map((item) => (isEmpty(item) ? -1 : next++));
  };
  const chords = newIndices(score.chords, (track) => track.progs.length === 0);
  const lyrics = newIndices(score.lyrics, (track) => track.lines.length === 0);
  const renumbered = (ref, indices) =>
    ref === undefined || ref < 0 || indices[ref] < 0 ? undefined : indices[ref];
  const tracks = score.tracks.map((track) => ({
    ...track,
    layout: {
      ...track.layout,
      chordsRef: renumbered(track.layout.chordsRef, chords),
      lyricsRef: renumbered(track.layout.lyricsRef, lyrics),
    },
  }));
  const kept = (list, indices) => list.filter((_, index) => indices[index] >= 0);
  const saved = { ...score, tracks, chords: kept(score.chords, chords), lyrics: kept(score.lyrics, lyrics) };
  return JSON.parse(JSON.stringify({ ...saved, prevVersion: 1.1 }));
}

const workspace = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'roundtrip-')), 'score.vld');
const faults = [];
let opened = 0;
const scores = folders.flatMap(scoresIn).sort();
for (const file of scores) {
  const imported = vld.wsOpenScore(file, '');
  if (imported === null) continue;
  opened++;
  vld.wsSaveScore(workspace);
  const reopened = vld.wsOpenScore(workspace, '');
  try {
    assert.notEqual(reopened, null, 'does not open again');
    assert.deepEqual(JSON.parse(reopened), asSaved(JSON.parse(imported)), 'opens again as another score');
  } catch (fault) {
    faults.push(`${file}: ${fault.message.split('\n')[0]}`);
  }
}
fs.rmSync(path.dirname(workspace), { recursive: true, force: true });
console.log(
  `${opened - faults.length} of the ${opened} scores that open (of ${scores.length}) open again as saved.`,
);
if (faults.length > 0) fail(faults.join('\n'));
