'use strict';
// Compressed tag frames cost what real tags need, whatever size they state or inflate to.
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const { test } = require('node:test');
const { nodeEnvironment, tempFile, runInProcess } = require('./support/engine');
const { sine, wavFile, ffmpeg } = require('./support/sound');
const {
  tag,
  frame,
  compressedFrame,
  textData,
  textFrame,
  pictureData,
  inflatingTo,
} = require('./support/id3');

const sound = tempFile('sound.mp3');
ffmpeg('-i', tempFile('sound.wav', wavFile([sine(440, 4410)])), '-id3v2_version', '0', sound);
const mp3 = (name, frames, layout) =>
  tempFile(name, Buffer.concat([tag(frames, layout), fs.readFileSync(sound)]));

const GiB = 1 << 30;
const MiB = 1 << 20;
const artist = textFrame('TPE1', 'Band');
const pictureHeader = pictureData(Buffer.alloc(0));
const bigCover = (length, options) =>
  frame('APIC', null, { stream: inflatingTo(length, pictureHeader, 0), states: length, ...options });
const longTitle = (length) =>
  frame('TIT2', null, { stream: inflatingTo(length, Buffer.of(0), 0x61), states: length });
const titleStream = inflatingTo(300e6, Buffer.of(0), 0x61);
const bigTitle = (options) => frame('TIT2', null, { stream: titleStream, states: 300e6, ...options });

// A sanitizer's runtime makes every call slower and every allocation larger: under one, only answers are checked.
const measures = !nodeEnvironment.LD_PRELOAD;

// Reads the tags and saves the cover in a process of its own, whose peak memory is then that of these calls.
function readInProcess(file, image) {
  const run = runInProcess(
    (vld, file, image) => {
      // A text of hundreds of megabytes is told by its length.
      const told = (text) => (text.length > 1000 ? `${text.length} characters` : text);
      const timed = (work) => {
        const start = process.hrtime.bigint();
        const answer = work();
        const result =
          answer?.title === undefined ? answer : { title: told(answer.title), artist: told(answer.artist) };
        return { result, seconds: Number(process.hrtime.bigint() - start) / 1e9 };
      };
      const report = {
        tags: timed(() => vld.auGetTags(file)),
        artwork: timed(() => vld.auSaveArtwork(file, image)),
      };
      console.log(
        `report ${JSON.stringify({ ...report, megabytes: process.resourceUsage().maxRSS / 1024 })}`,
      );
    },
    { args: [file, image] },
  );
  const line = run.stdout.split('\n').find((text) => text.startsWith('report '));
  assert.ok(line, `the process ended without a report: ${run.signal ?? run.status} ${run.stderr}`);
  const report = JSON.parse(line.slice('report '.length));
  for (const call of ['tags', 'artwork']) {
    if (measures) assert.ok(report[call].seconds < 2, `${call} took ${report[call].seconds.toFixed(2)} s`);
  }
  if (measures) assert.ok(report.megabytes < 512, `the process took ${Math.round(report.megabytes)} MB`);
  return { tags: report.tags.result, saved: report.artwork.result };
}

const inflating = {
  'a cover that inflates to 1 GiB': [[textFrame('TIT2', 'Air'), artist, bigCover(GiB)], 'Air'],
  'a cover that states 4 kB and inflates to 1 GiB': [
    [textFrame('TIT2', 'Air'), artist, bigCover(GiB, { states: 4096 })],
    'Air',
  ],
  'a title that inflates to 300 MB': [[bigTitle(), artist], ''],
  'a title that states 10 bytes and inflates to 300 MB': [[bigTitle({ states: 10 }), artist], ''],
};

for (const [name, [frames, title]] of Object.entries(inflating)) {
  test(`${name} is left out, and the rest of the tag is read`, () => {
    const image = tempFile('left out.jpg');
    const { tags, saved } = readInProcess(mp3('inflating.mp3', frames), image);
    assert.deepEqual([tags, saved, fs.existsSync(image)], [{ title, artist: 'Band' }, 0, false]);
  });
}

test('a cover of 16 MiB and a title of 1 MiB are read, and a byte more is left out', () => {
  const image = tempFile('at the bound.jpg');
  const atBound = readInProcess(mp3('bound.mp3', [longTitle(MiB), artist, bigCover(16 * MiB)]), image);
  assert.deepEqual(
    [atBound.tags.title, atBound.saved, fs.statSync(image).size],
    [`${MiB - 1} characters`, 1, 16 * MiB - pictureHeader.length],
  );
  fs.rmSync(image);
  const past = readInProcess(mp3('past.mp3', [longTitle(MiB + 1), artist, bigCover(16 * MiB + 1)]), image);
  assert.deepEqual([past.tags, past.saved, fs.existsSync(image)], [{ title: '', artist: 'Band' }, 0, false]);
});

test('covers that each fit but together pass what a tag holds leave the first one', () => {
  const covers = Array(64).fill(bigCover(15 * MiB));
  const image = tempFile('first of many.jpg');
  const { tags, saved } = readInProcess(
    mp3('covers.mp3', [textFrame('TIT2', 'Air'), artist, ...covers]),
    image,
  );
  assert.deepEqual(
    [tags, saved, fs.statSync(image).size],
    [{ title: 'Air', artist: 'Band' }, 1, 15 * MiB - pictureHeader.length],
  );
});

test('many small compressed frames ahead of a large one cost what a few do', () => {
  // TagLib copies the rest of the tag for each compressed frame that it reads.
  const frames = [textFrame('TIT2', 'Air'), ...Array(8000).fill(compressedFrame('TPE1', textData('Band')))];
  const file = mp3('many.mp3', [...frames, frame('PRIV', Buffer.alloc(7 * MiB, 1))]);
  assert.deepEqual(readInProcess(file, tempFile('none.jpg')).tags, { title: 'Air', artist: 'Band' });
});

test('a compressed cover of a real size and a compressed title read as they are stored', () => {
  // Pictures are compressed already, so their bytes hardly shrink.
  const picture = crypto.randomBytes(6 * MiB);
  const title = textData('Air on the G string');
  const file = mp3('real.mp3', [
    compressedFrame('TIT2', title),
    artist,
    compressedFrame('APIC', pictureData(picture)),
  ]);
  const image = tempFile('real.jpg');
  const { tags, saved } = readInProcess(file, image);
  assert.deepEqual([tags, saved], [{ title: 'Air on the G string', artist: 'Band' }, 1]);
  assert.ok(fs.readFileSync(image).equals(picture));
});

// Bytes that unsynchronisation stuffs stand before the title's frame and within it: TagLib finds the frame, and
// its stream, where the resynchronised bytes place them.
const layouts = {
  'an unsynchronised tag of version 2.3': [{ states: 0xffffffff }, { unsynchronised: true }],
  'a tag of version 2.4': [{ version: 4 }, { version: 4 }],
  'an unsynchronised frame of version 2.4': [
    { version: 4, unsynchronised: true, states: Buffer.alloc(4, 0xff) },
    { version: 4 },
  ],
};

for (const [name, [options, layout]] of Object.entries(layouts)) {
  test(`in ${name}, a compressed title is read and one that inflates to 300 MB is left out`, () => {
    const { version } = options;
    const title = compressedFrame('TIT2', textData('Air'), options);
    const stuffed = frame('PRIV', Buffer.alloc(8, 0xff), { version, unsynchronised: options.unsynchronised });
    const frames = (title) => [stuffed, title, textFrame('TPE1', 'Band', { version })];
    const image = tempFile('none.jpg');
    const read = readInProcess(mp3('real.mp3', frames(title), layout), image);
    const leftOut = readInProcess(mp3('inflating.mp3', frames(bigTitle(options)), layout), image);
    assert.deepEqual(
      [read.tags, leftOut.tags],
      [
        { title: 'Air', artist: 'Band' },
        { title: '', artist: 'Band' },
      ],
    );
  });
}

test('a tag in another kind of file is held to the same bounds', () => {
  // An AIFF file keeps its tag in a chunk of its own, of an even length.
  const aiff = tempFile('sound.aiff');
  ffmpeg('-i', tempFile('sound.wav'), aiff);
  const tagBytes = tag([bigTitle(), artist]);
  const chunk = Buffer.concat([
    Buffer.from('ID3 '),
    Buffer.alloc(4),
    tagBytes,
    Buffer.alloc(tagBytes.length % 2),
  ]);
  chunk.writeUInt32BE(tagBytes.length, 4);
  const file = Buffer.concat([fs.readFileSync(aiff), chunk]);
  file.writeUInt32BE(file.length - 8, 4);
  const { tags } = readInProcess(tempFile('tagged.aiff', file), tempFile('none.jpg'));
  assert.deepEqual(tags, { title: '', artist: 'Band' });
});

// Version 2.2 names frames with three letters and states their sizes in three bytes.
const frameV2 = (id, data) =>
  Buffer.concat([Buffer.from(id), Buffer.from([0, data.length >> 8, data.length & 0xff]), data]);

// Each case is [its title, artist and many more titles, how the tag is laid out].
const manyTitles = (title, artist, more) => [title, artist, ...Array(1e6).fill(more)];
const crowded = {
  'a tag of version 2.4': [
    manyTitles(
      textFrame('TIT2', 'Air', { version: 4 }),
      textFrame('TPE1', 'Band', { version: 4 }),
      textFrame('TIT2', 'a', { version: 4 }),
    ),
    { version: 4 },
  ],
  // The titles end in FF, which a zero after it would follow as stuffing.
  'an unsynchronised tag of version 2.3': [
    manyTitles(textFrame('TIT2', 'Air'), artist, textFrame('TIT2', '\xff')),
    { unsynchronised: true },
  ],
  'a tag of version 2.2': [
    manyTitles(
      frameV2('TT2', textData('Air')),
      frameV2('TP1', textData('Band')),
      frameV2('TT2', textData('a')),
    ),
    { version: 2 },
  ],
};

for (const [name, [frames, layout]] of Object.entries(crowded)) {
  test(`in ${name} of a million titles, the first frames are read within the bounds`, () => {
    const { tags } = readInProcess(mp3('crowded.mp3', frames, layout), tempFile('none.jpg'));
    assert.deepEqual(tags, { title: 'Air', artist: 'Band' });
  });
}
