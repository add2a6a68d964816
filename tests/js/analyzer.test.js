'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { vld, tempFile, resultOf, errorOf, runInProcess, nodeEnvironment } = require('./support/engine');
const { atTheCeilings } = require('./support/bounded');
const { openSong } = require('./support/session');
const { ffmpeg, wavFile } = require('./support/sound');
const { closeEngine } = require('./support/speaker');

const fluxPath = tempFile('flux.svg');
const rollPath = tempFile('roll.svg');
const read = (file) => fs.readFileSync(file, 'utf8');

// One note from each of the analyzer's bands, and a high one.
const notes = [69, 33, 52, 88, 43].map((key, i) => ({ key, start: 0.5 + 1.1 * i }));
const noteSeconds = 1.1;

function melody(rate, cents = 0) {
  const signal = new Float32Array(7 * rate);
  for (const { key, start } of notes) {
    const radians = (2 * Math.PI * 440 * 2 ** ((key + cents / 100 - 69) / 12)) / rate;
    for (let i = 0; i < noteSeconds * rate; i++) {
      const level = 0.3 * (1 - i / (noteSeconds * rate));
      for (let overtone = 1; overtone <= 6; overtone++) {
        signal[Math.round(start * rate) + i] += (level / overtone) * Math.sin(overtone * radians * i);
      }
    }
  }
  return signal;
}

const signal = melody(22050);
const recording = tempFile('melody.wav', wavFile([signal], 22050));

// Checks that the text is one well-formed element with empty ones inside, and answers their attributes.
function parseSvg(text) {
  // Unrolled, so that a tile of hours does not exhaust the stack.
  const attributes = String.raw`(?: [\w-]+="[^"<&\0-\x1f]*(?:&(?:amp|lt|gt|quot|apos);[^"<&\0-\x1f]*)*")*`;
  assert.match(text, new RegExp(`^<svg${attributes}>\n(?:<\\w+${attributes}/>\n)*</svg>$`));
  const pairsOf = (line) => [...line.matchAll(/ ([\w-]+)="([^"]*)"/g)].map((match) => match.slice(1));
  const [root, ...children] = text
    .split('\n')
    .slice(0, -1)
    .map((line) => Object.fromEntries(pairsOf(line)));
  return { width: parseInt(root.width), height: parseInt(root.height), children };
}

const drawNext = () => [vld.auProcessNextTile(fluxPath, rollPath), fluxPath, rollPath];

// Draws all tiles and joins them: cells maps "frame key" to the opacity there. Each call of `next` answers a
// tile's width, 0 after the last, and the paths of its pictures.
function drawAll(topKey = 107, next = drawNext) {
  const strip = { widths: [], peaks: [], curve: [], cells: new Map() };
  for (
    let start = 0, [width, fluxFile, rollFile] = next();
    width > 0;
    start += width, [width, fluxFile, rollFile] = next()
  ) {
    const [flux, roll] = [fluxFile, rollFile].map(read).map(parseSvg);
    assert.deepEqual([flux.width, flux.height, roll.width], [width, 80, width]);
    strip.widths.push(width);
    strip.peaks.push(...JSON.parse(read(`${fluxFile}.json`)));

    const points = flux.children[0].points.trim().split(' ');
    const upperEdge = points.slice(0, points.length / 2).map((point) => point.split(',')[1]);
    if (start > 0) assert.equal(strip.curve.pop(), upperEdge[0], 'the curve has a seam');
    for (const y of upperEdge) strip.curve.push(y);

    for (const { x1, x2, y1, stroke } of roll.children) {
      const opacity = parseFloat(stroke.split(',')[3]);
      assert.ok(opacity > 0);
      for (let x = +x1; x < x2; x++) strip.cells.set(`${start + x} ${topKey - (y1 - 5) / 10}`, opacity);
    }
  }
  return strip;
}

for (const [rate, cents] of [
  [22050, 0],
  [44100, 30],
  [48000, -30],
]) {
  const channel = melody(rate, cents);
  for (const channels of [[channel], [new Float32Array(channel.length), channel]]) {
    test(`tiles show the onsets and notes of ${channels.length === 1 ? 'one channel' : 'two channels'} at ${rate} Hz`, () => {
      const hop = rate < 44100 ? 495 : 990;
      const total = vld.auInitAnalyzer(tempFile('notes.wav', wavFile(channels, rate)), 7, 1, 1, 150, 10);
      assert.equal(total, Math.floor(channel.length / hop));
      const { widths, peaks, cells } = drawAll();
      assert.deepEqual(widths, [150, 150, total - 300]);

      for (const { key, start } of notes) {
        const onset = (start * rate) / hop;
        assert.ok(
          peaks.some((peak) => Math.abs(peak - onset) <= 3),
          `no peak near ${onset} in ${peaks}`,
        );
        const levels = [key - 1, key, key + 1].map((row) => cells.get(`${Math.round(onset) + 15} ${row}`));
        assert.deepEqual(levels, [undefined, 1, undefined], `key ${key}`);
      }
      assert.ok(peaks.length <= 2 * notes.length, `${peaks}`);
    });
  }
}

test('the picture does not depend on where it is cut or on rows beyond the notes', () => {
  const total = vld.auInitAnalyzer(recording);
  const whole = drawAll();
  assert.deepEqual(whole.widths, [total]);
  assert.equal(parseSvg(read(rollPath)).height, 960);

  vld.auInitAnalyzer(recording, 7, 1, 1, 9, 10);
  assert.deepEqual({ ...drawAll(), widths: [total] }, whole);
  vld.auInitAnalyzer(recording, 15, -2, 1, 2 ** 31 - 1, 10);
  assert.deepEqual(drawAll(167), whole);
});

test('the piano roll reaches the last frame, and an abrupt end is no onset', () => {
  // The recording is cut half a second into its second note.
  const { key, start } = notes[1];
  const cut = signal.subarray(0, (start + 0.5) * 22050);
  const total = vld.auInitAnalyzer(tempFile('cut.wav', wavFile([cut], 22050)));
  const { cells, peaks } = drawAll();
  assert.equal(cells.get(`${total - 10} ${key}`), 1);
  assert.ok(cells.has(`${total - 1} ${key}`));
  assert.ok(peaks.at(-1) < total - 10, `${peaks}`);
});

test('a recording shorter than the analysis windows, or at the lowest rate, still gives its tiles', () => {
  for (const [samples, rate] of [
    [600, 22050],
    [40000, 4000],
  ]) {
    const total = vld.auInitAnalyzer(tempFile('odd.wav', wavFile([signal.subarray(0, samples)], rate)));
    assert.deepEqual(drawAll().widths, [Math.floor(samples / 495)]);
    assert.equal(total, Math.floor(samples / 495));
  }
});

test('a failed start leaves no analyzer', async () => {
  const cases = [
    ['AudioErrAnalyze', recording, 7, 1, 1, 0, 10],
    ['AudioErrAnalyze', recording, -1, 1, 1, 400, 10],
    ['AudioErrAnalyze', tempFile('short.wav', wavFile([new Float32Array(100)])), 7, 1, 1, 400, 10],
    ['UnknownError', tempFile('missing.wav'), 7, 1, 1, 400, 10],
  ];
  for (const [error, ...args] of cases) {
    vld.auInitAnalyzer(recording);
    assert.equal(await errorOf('auInitAnalyzer', ...args), error);
    assert.equal(vld.auProcessNextTile('', ''), -1);
  }
});

test('an incomplete list of settings changes nothing, and empty paths still advance', () => {
  const total = vld.auInitAnalyzer(recording, 7, 1, 1, 200, 10);
  assert.equal(vld.auProcessNextTile('', ''), 200);
  assert.equal(vld.auInitAnalyzer(recording, 7, 1), 0);
  assert.equal(vld.auProcessNextTile('', ''), total - 200);
  assert.equal(vld.auProcessNextTile(tempFile('late.svg'), ''), 0);
  assert.ok(!fs.existsSync(tempFile('late.svg')));
  vld.auCloseAnalyzer();
  assert.equal(vld.auProcessNextTile('', ''), -1);
});

test('a tile that cannot be written fails and can be asked for again', async () => {
  vld.auInitAnalyzer(recording, 7, 1, 1, 100, 10);
  const expected = drawAll();

  vld.auInitAnalyzer(recording, 7, 1, 1, 100, 10);
  fs.mkdirSync(tempFile('blocked.svg.json'));
  for (const paths of [
    [tempFile('no/folder'), ''],
    [tempFile('blocked.svg'), ''],
    ['', '/dev/full'],
  ]) {
    assert.equal(await errorOf('auProcessNextTile', ...paths), 'AudioErrAnalyze');
  }
  assert.deepEqual(drawAll(), expected);
});

test('a colour cannot add markup', () => {
  vld.auInitAnalyzer(recording);
  vld.auSetSpectrogramColors('red,blue,');
  vld.auSetFluxColor(`"/><script>a&&'b'\x01</script>`);
  vld.auProcessNextTile(fluxPath, rollPath);
  const escaped = '&quot;/&gt;&lt;script&gt;a&amp;&amp;&apos;b&apos; &lt;/script&gt;';
  const [{ fill, stroke }] = parseSvg(read(fluxPath)).children;
  assert.deepEqual([fill, stroke], [escaped, escaped]);
  assert.doesNotMatch(read(rollPath), /red|blue/);
});

test('a tile under way holds up neither the transport nor the end of the session', async () => {
  // One tile of two minutes takes long enough for a call that waited for it to be caught.
  const tune = melody(22050);
  const signal = new Float32Array(17 * tune.length);
  for (let i = 0; i < 17; i++) signal.set(tune, i * tune.length);
  const long = tempFile('long.wav', wavFile([signal], 22050));
  openSong();
  const total = vld.auInitAnalyzer(long, 7, 1, 1, 2 ** 31 - 1, 10);
  let drawn = false;
  const tile = resultOf('auProcessNextTile', fluxPath, rollPath).finally(() => (drawn = true));

  await resultOf('auPlay', false);
  await resultOf('auSeek', 1);
  vld.auPause();
  closeEngine();
  assert.ok(!drawn, 'a call waited for the tile');

  assert.equal(await tile, total);
  assert.equal(parseSvg(read(fluxPath)).width, total);
  assert.equal(vld.auProcessNextTile('', ''), -1);
});

test(
  'the tiles of a recording hours long take no more memory than its first ones, and draw what one tile draws',
  atTheCeilings,
  () => {
    // Two notes and silence, repeated for hours at a low rate, which keeps the file small and its frames many. A
    // sanitizer makes the memory no measure and each frame slow, so under one the tiles are only compared.
    const measures = !nodeEnvironment.LD_PRELOAD;
    const [rate, periods] = [8000, measures ? 500 : 50];
    const period = new Float32Array(25 * rate);
    period.set(melody(rate).subarray(0, 2.7 * rate));
    const long = tempFile('long.flac');
    ffmpeg('-stream_loop', `${periods - 1}`, '-i', tempFile('period.wav', wavFile([period], rate)), long);

    // In a process of its own, whose peak is then that of the tiles, each tile in files of its own. The levels of
    // all its frames take 100 MB, by which the peak would grow if the analyzer kept them.
    const folder = path.dirname(tempFile('tiles'));
    const run = runInProcess(
      (vld, long, folder) => {
        const megabytes = () => process.resourceUsage().maxRSS / 1024;
        vld.auInitAnalyzer(long);
        const widths = [];
        let settled;
        for (;;) {
          const width = vld.auProcessNextTile(
            `${folder}/${widths.length}.flux.svg`,
            `${folder}/${widths.length}.roll.svg`,
          );
          if (width === 0) break;
          widths.push(width);
          if (widths.length === 3) settled = megabytes();
        }
        console.log(`answer ${JSON.stringify({ widths, grown: megabytes() - settled })}`);
      },
      { args: [long, folder], timeout: measures ? 300000 : 900000 },
    );
    const line = run.stdout.split('\n').find((text) => text.startsWith('answer '));
    assert.ok(line, `the tiles ended without an answer: ${run.signal ?? run.status} ${run.stderr}`);
    const { widths, grown } = JSON.parse(line.slice('answer '.length));
    if (measures) assert.ok(grown < 24, `the tiles took ${Math.round(grown)} MB more`);

    // The same picture as one tile, for which the analyzer has to keep all of it.
    const total = vld.auInitAnalyzer(long, 7, 1, 1, 2 ** 31 - 1, 10);
    assert.equal(total, Math.floor((periods * 25 * rate) / 495));
    const whole = drawAll();
    let tile = 0;
    const saved = () =>
      tile < widths.length
        ? [widths[tile], `${folder}/${tile}.flux.svg`, `${folder}/${tile++}.roll.svg`]
        : [0];
    assert.deepEqual({ ...drawAll(107, saved), widths: [total] }, whole);
  },
);
