'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { vld, tempFile, callAsync, resultOf, errorOf } = require('./support/engine');
const { atTheCeilings } = require('./support/bounded');
const { writeSong, bandSong } = require('./support/gpsong');
const { sine, wavFile } = require('./support/sound');

const song = writeSong(tempFile('band.gp5'), bandSong({ tracks: 2, bars: 4 }));
const recordings = [220, 330, 440].map((hertz) => tempFile(`${hertz}.wav`, wavFile([sine(hertz, 22050)])));
const missing = tempFile('missing');
const text = JSON.stringify;
const jsonOf = async (...call) => JSON.parse(await resultOf(...call));
const pointsAt = (t) => [
  { t, b: 0 },
  { t: t + 2.5, b: 48 },
];

test('without a score, calls say so and change nothing', async () => {
  await resultOf('wsClose');
  const calls = [
    ...['Score', 'Info', 'Settings', 'Mixer', 'MixedTracks'].map((name) => [`wsGet${name}`]),
    ...['Info', 'Settings', 'Mixer', 'MixedTracks', 'Sync', 'SyncData'].map((name) => [`wsSet${name}`, '{}']),
    ['wsGetLayoutForTrack', 0],
    ['wsSetLayoutForTrack', '{}', 0],
    ['wsSetSyncPointsForAudio', '[]', recordings[0]],
    ['wsClearSync', recordings[0]],
  ];
  for (const call of calls) {
    assert.deepEqual(await callAsync(...call), { error: 'Workspace is empty', result: null }, call[0]);
  }
  assert.equal(await errorOf('wsGetSync'), 'Failed to retrieve sync data');
  assert.equal(await errorOf('wsAutoSync', recordings[0]), 'AudioErrSyncFailed');
  assert.equal(await resultOf('wsGetTrackEvents', 0), '{}');
  await resultOf('wsSetMetronomeKeys', 76, 77);
  await resultOf('wsSaveScore', missing);
  assert.ok(!fs.existsSync(missing));
});

test('open, change, save and reopen loses nothing', async () => {
  const file = tempFile('band.vld');
  const imported = await jsonOf('wsOpenScore', song, file);
  const item = { volume: 0.5, pan: -0.25, mute: true, pitch: -2, cents: 10 };
  const changes = {
    Info: { title: 'Żółć 🎸', artist: '"Quoted"\n' },
    // As deep as a text from outside may be, which is one level deeper inside the file.
    Settings: JSON.parse('['.repeat(512) + ']'.repeat(512)),
    Mixer: { tracks: [item, item], synth: item, auxiliary: item, metronome: item },
    MixedTracks: [
      { id: 3, name: 'Mix', type: 'lead', layout: { notation: 'tab' }, jumps: [{ barId: 1, trackId: 0 }] },
    ],
  };
  for (const [name, value] of Object.entries(changes)) {
    await resultOf(`wsSet${name}`, text(value));
    assert.equal(await errorOf(`wsSet${name}`, '{broken'), 'UnknownError');
    assert.deepEqual(await jsonOf(`wsGet${name}`), value);
  }
  await resultOf('wsSetLayoutForTrack', text({ notation: 'standard' }), 1.9);
  await resultOf('wsSetSyncPointsForAudio', text(pointsAt(0.25)), recordings[0]);
  const changed = await jsonOf('wsGetScore');
  await resultOf('wsSaveScore', file);
  assert.deepEqual(await jsonOf('wsGetScore'), changed);

  assert.deepEqual(await jsonOf('wsOpen', file, '', false), { ...changed, prevVersion: 1.1 });
  assert.deepEqual((await jsonOf('wsReadInfo', file)).info, changes.Info);
  const merged = await jsonOf('wsOpenSession', song, file, recordings[0], true);
  assert.deepEqual(merged, { ...changed, info: imported.info });
  assert.deepEqual(await jsonOf('wsGetLayoutForTrack', 1), { notation: 'standard' });
  assert.deepEqual(await jsonOf('wsGetSync'), {
    checksum: vld.wsGetChecksum(recordings[0]),
    totalTime: 0.5,
    points: pointsAt(0.25),
    totalTicks: imported.totalTicks,
    resolution: imported.resolution,
  });
});

test('an index outside the tracks reads nothing and changes nothing', async () => {
  const before = vld.wsOpenScore(song, '');
  assert.equal(JSON.parse(vld.wsGetTrackEvents(1)).events.length, 32);
  for (const track of [-1, 2, 2 ** 32]) {
    assert.equal(await errorOf('wsGetLayoutForTrack', track), 'Workspace is empty');
    assert.equal(vld.wsGetTrackEvents(track), '{"events":[]}');
    await resultOf('wsSetLayoutForTrack', '{"notation":"drum"}', track);
  }
  assert.equal(await errorOf('wsSetLayoutForTrack', '{}', NaN), 'UnknownError');
  assert.equal(vld.wsGetScore(), before);
});

test('each way of opening selects its sync data', async () => {
  const pointCount = () => JSON.parse(vld.wsGetSync())?.points.length;
  vld.wsOpenScore(song, '');
  assert.equal(pointCount(), undefined);
  vld.wsOpen(song, '', true);
  assert.equal(pointCount(), 2);
  vld.wsOpenSession(song, missing, recordings[0], false);
  assert.equal(pointCount(), 0);
});

test('the sync data in use survives changes to the stored list', async () => {
  vld.wsOpenScore(song, '');
  const stored = () => JSON.parse(vld.wsGetScore()).sync.map(({ points }) => points[0].t);
  const current = () => JSON.parse(vld.wsGetSync()).points;
  const dataFor = (index, t) => text({ checksum: vld.wsGetChecksum(recordings[index]), points: pointsAt(t) });
  await resultOf('wsSetSync', dataFor(0, 1));
  await resultOf('wsSetSyncData', dataFor(1, 2));
  await resultOf('wsSetSync', dataFor(2, 3));
  await resultOf('wsSetSyncData', dataFor(1, 4));
  assert.deepEqual(stored(), [1, 4, 3]);

  assert.equal(await errorOf('wsSetSyncData', '{broken'), 'AudioErrSetSyncPoints');
  for (const points of ['{broken', '5', '{"t":1}', '""']) {
    assert.equal(await errorOf('wsSetSyncPointsForAudio', points, recordings[1]), 'AudioErrSetSyncPoints');
  }
  await resultOf('wsClearSync', missing);
  await resultOf('wsClearSync', recordings[0]);
  assert.deepEqual([stored(), current()], [[4, 3], pointsAt(4)]);
  await resultOf('wsClearSync', recordings[1]);
  assert.deepEqual([stored(), current()], [[3], []]);
  await resultOf('wsSetSyncPointsForAudio', '{}', recordings[2]);
  assert.deepEqual(JSON.parse(vld.wsGetScore()).sync[0].points, []);
});

test('sync data that no recording would find again is refused, and nothing is stored', async () => {
  await resultOf('wsOpenScore', song, '');
  await resultOf('wsSetSyncPointsForAudio', text(pointsAt(1)), recordings[0]);
  const before = await resultOf('wsGetScore');
  const unfound = text({ checksum: '', totalTime: 8, points: pointsAt(2) });
  for (const call of [
    ['wsSetSyncPointsForAudio', text(pointsAt(2)), missing],
    ['wsSetSync', unfound],
    ['wsSetSyncData', unfound],
  ]) {
    for (let time = 0; time < 3; time++)
      assert.equal(await errorOf(...call), 'AudioErrSetSyncPoints', call[0]);
  }
  await resultOf('wsClearSync', '');
  assert.equal(await resultOf('wsGetScore'), before);
  assert.deepEqual(JSON.parse(await resultOf('wsGetSync')).points, pointsAt(1));
});

test(
  'a setter refuses a value after which the workspace would not be saved, and keeps what it had',
  atTheCeilings,
  async () => {
    await resultOf('wsOpenScore', song, '');
    await resultOf('wsSetSettings', '{"zoom":2}');
    const before = await resultOf('wsGetScore');
    // Past the ceilings of the text and of the values that a workspace file may hold.
    const long = 'x'.repeat(48 * 2 ** 20);
    const many = (count, item) => `[${Array(count).fill(item).join(',')}]`;
    const points = many(600_000, '{"t":0,"b":0}');
    const data = `{"checksum":"${vld.wsGetChecksum(recordings[0])}","points":${points}}`;
    const cases = [
      ['wsSetSettings', [text(long)], 'ScoreIOErrWrite'],
      ['wsSetSettings', [many(1_600_000, '0')], 'ScoreIOErrWrite'],
      ['wsSetInfo', [text({ title: long })], 'ScoreIOErrWrite'],
      ['wsSetMixer', [`{"tracks":${many(600_000, '{}')}}`], 'ScoreIOErrWrite'],
      ['wsSetLayoutForTrack', [text({ notation: long }), 1], 'ScoreIOErrWrite'],
      ['wsSetMixedTracks', [`[{"jumps":${many(600_000, '{}')}}]`], 'ScoreIOErrWrite'],
      ['wsSetSync', [data], 'AudioErrSetSyncPoints'],
      ['wsSetSyncData', [data], 'AudioErrSetSyncPoints'],
      ['wsSetSyncPointsForAudio', [points, recordings[0]], 'AudioErrSetSyncPoints'],
    ];
    for (const [name, args, error] of cases) {
      assert.equal(await errorOf(name, ...args), error, name);
      assert.equal(await resultOf('wsGetScore'), before, name);
    }
    const file = tempFile('kept.vld');
    await resultOf('wsSaveScore', file);
    assert.deepEqual(JSON.parse(await resultOf('wsOpen', file, '', false)), {
      ...JSON.parse(before),
      prevVersion: 1.1,
    });
  },
);

test('a save that fails logs why', async () => {
  const log = tempFile('save.log');
  await resultOf('wsOpenScore', song, '');
  vld.initLog(log, 'error');
  const folder = path.dirname(missing);
  for (const [file, reason] of [
    [`${missing}/band.vld`, 'No such file or directory'],
    [folder, 'Is a directory'],
  ]) {
    assert.equal(await errorOf('wsSaveScore', file), 'ScoreIOErrWrite');
    assert.match(
      fs.readFileSync(log, 'utf8'),
      new RegExp(`Failed to write vld file at ${file}: ${reason}\n`),
    );
  }
  vld.initLog('', 'warn');
});

test('a failure has its name, and leaves open what was read', async () => {
  const damaged = tempFile('damaged.vld', 'VLD     12345678 is no zlib stream');
  assert.equal(await errorOf('wsOpenScore', missing, ''), 'ScoreIOErrVersion');
  assert.equal(await errorOf('wsReadInfo', damaged), 'ScoreIOErrRead');
  assert.equal(await errorOf('wsOpenScore', song, damaged), 'ScoreIOErrRead');
  assert.equal(JSON.parse(vld.wsGetInfo()).title, 'Band');
  assert.equal(await errorOf('wsOpen', song, missing, false), 'AudioErrRead');
  assert.equal(await errorOf('wsSaveScore', `${missing}/band.vld`), 'ScoreIOErrWrite');
  assert.equal(await errorOf('wsOpen', missing, '', null), 'UnknownError');
  assert.equal(JSON.parse(vld.wsGetInfo()).title, 'Band');
});

test('a score whose reading failed stays open but is not saved over the file', async () => {
  const file = tempFile('kept.vld');
  const cut = tempFile('cut.gp5', fs.readFileSync(song).subarray(0, 1000));
  const damaged = tempFile('damaged.vld', 'VLD     12345678 is no zlib stream');
  for (const [importPath, workspacePath] of [
    [cut, file],
    [song, damaged],
  ]) {
    await resultOf('wsOpenScore', song, '');
    await resultOf('wsSetSettings', '"the user\'s"');
    await resultOf('wsSaveScore', file);
    const saved = fs.readFileSync(workspacePath);

    assert.equal(await errorOf('wsOpenScore', importPath, workspacePath), 'ScoreIOErrRead');
    assert.notEqual(await resultOf('wsGetScore'), null);
    assert.equal(await errorOf('wsSaveScore', workspacePath), 'ScoreIOErrWrite');
    assert.equal(vld.wsSaveScore(workspacePath), null);
    assert.deepEqual(fs.readFileSync(workspacePath), saved);
  }
});

test('a path that holds a NUL names no file', async () => {
  const file = tempFile('nul.vld');
  const log = tempFile('nul.log');
  await resultOf('wsOpenScore', song, '');
  await resultOf('wsSaveScore', file);
  const saved = fs.readFileSync(file);
  await resultOf('wsSetSettings', '"changed"');
  const calls = [
    ['wsSaveScore', `${file}\0.bak`],
    ['wsOpenScore', `${song}\0.bak`, ''],
    ['wsOpenSession', song, `${file}\0`, '', false],
    ['wsOpen', song, `${recordings[0]}\0`, false],
    ['wsReadInfo', `${song}\0`],
    ['wsGetChecksum', `${recordings[0]}\0`],
    ['wsAutoSync', `${recordings[0]}\0`],
    ['initLog', `${log}\0`, 'info'],
    ['auGetTags', `${recordings[0]}\0`],
    ['auInitAnalyzer', `${recordings[0]}\0`, 7, 1, 1, 400, 10],
    ['auInitEncoder', recordings[0], `${tempFile('nul.mp3')}\0`, 0, 0],
  ];
  for (const call of calls) assert.equal(await errorOf(...call), 'UnknownError', call[0]);
  assert.equal(await errorOf('wsSetSyncPointsForAudio', '[]', `${recordings[0]}\0`), 'AudioErrSetSyncPoints');
  assert.deepEqual(fs.readFileSync(file), saved);
  assert.ok(!fs.existsSync(log) && !fs.existsSync(tempFile('nul.mp3')));
  assert.equal(JSON.parse(await resultOf('wsGetSettings')), 'changed');
});

test('"Async" calls on the workspace run in the order in which they were made', async () => {
  const calls = [callAsync('wsOpenScore', song, '')];
  for (let i = 0; i < 50; i++) calls.push(callAsync('wsSetSettings', `${i}`), callAsync('wsGetSettings'));
  calls.push(callAsync('wsClose'), callAsync('wsGetSettings'));
  const answers = await Promise.all(calls);
  for (let i = 0; i < 50; i++) assert.equal(answers[2 + 2 * i].result, `${i}`);
  assert.equal(answers.at(-1).error, 'Workspace is empty');
});
