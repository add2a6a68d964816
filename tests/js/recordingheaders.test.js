'use strict';
// Recordings whose headers lie about their rate or their length cost no more than their sound.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test } = require('node:test');
const { nodeEnvironment, tempFile, runInProcess } = require('./support/engine');
const { bankBytes } = require('./support/bank');
const { writeSong, bandSong } = require('./support/gpsong');
const { sine, wavFile, ffmpeg, decodeFile } = require('./support/sound');
const { stateRate, numberingFrame, changingOggPackets, isSoundFrame } = require('./support/flacframes');
const {
  oggPackets,
  oggFile,
  withSerial,
  mp4Boxes,
  withBox,
  withinBox,
  mp4Box,
  mp4FullBox,
  withTimeTable,
  timeTable,
} = require('./support/containers');
const { tag, frame, textData, textFrame, pictureData } = require('./support/id3');

const Seconds = 3;
const tone = (rate, seconds = Seconds) => [
  sine(440, seconds * rate, { rate }),
  sine(660, seconds * rate, { rate }),
];

const files = {
  bank: tempFile('tiny.sf2', bankBytes()),
  // Long enough in one tempo for the sync to read the whole recording.
  score: writeSong(tempFile('band.gp5'), bandSong({ tracks: 2, bars: 16 })),
  mp3: tempFile('export.mp3'),
  tile: tempFile('tile.svg'),
  cover: tempFile('cover.jpg'),
};

// Encodes the tone at the rate, then lets the change tell lies in the file's bytes, in place or in a copy that it
// answers.
function encodeTone(name, rate, change, { options = [], seconds = Seconds } = {}) {
  const file = tempFile(name);
  ffmpeg('-i', tempFile('source.wav', wavFile(tone(rate, seconds), rate)), ...options, file);
  const bytes = fs.readFileSync(file);
  return tempFile(name, change(bytes) ?? bytes);
}

// FLAC writes a rate that is in none of its tables into each frame header, in hertz, or in tens of hertz when it is
// a multiple of ten, so that the frames of a tone at such a rate can be made to state another in place.
function oggFlacStating(name, rate, hertz) {
  let frame = 0;
  const change = (packet) => isSoundFrame(packet) && frame++ > 0 && stateRate(packet, hertz);
  return encodeTone(name, rate, (bytes) => changingOggPackets(bytes, change), { options: ['-c:a', 'flac'] });
}

// The stream info of a FLAC file states the shortest and longest block from its byte 8 on, then the lengths of
// frames, the rate, channels and sample width, and the number of frames in the 36 bits from the middle of byte 21.
const statingNoLength = (bytes) => {
  bytes[21] &= 0xf0;
  bytes.fill(0, 22, 26);
  return bytes;
};

// The stream info states the length as given, in the 36 bits from the middle of byte 21 on.
const statingLength = (bytes, frames) => {
  bytes[21] = (bytes[21] & 0xf0) | Math.floor(frames / 2 ** 32);
  bytes.writeUInt32BE(frames % 2 ** 32, 22);
  return bytes;
};

// The last block of the tone numbered so that it ends where ten hours end, as the stream info states: its first
// block is numbered 0, and a seek to the end finds that last block.
function hoursOfFlac(bytes) {
  const block = bytes.readUInt16BE(10);
  const blocks = Math.ceil((Seconds * 44100) / block);
  const last = Seconds * 44100 - (blocks - 1) * block;
  const number = Math.floor((10 * 3600 * 44100 - last) / block);
  return numberingFrame(statingLength(bytes, number * block + last), blocks - 1, number);
}

// Each file holds the tone at the rate. Where it is whole, the engine has to find all of its frames; a recording may
// be shorter where its frames are damage, never longer.
const liars = {
  // Three seconds at 44100 Hz, of which the device would play 2048 frames a block, 32 s each.
  'a WAV that states 64 Hz': { recording: tempFile('slow.wav', wavFile(tone(44100), 64)), rate: 44100 },
  // The stream info's rate is the 20 bits from its byte 18 on.
  'a FLAC whose stream info states 128 Hz': {
    recording: encodeTone('slow.flac', 192000, (bytes) => {
      bytes.writeUIntBE((128 << 4) | (bytes[20] & 0x0f), 18, 3);
    }),
    rate: 192000,
  },
  // Each packet of PCM holds one frame, and the description's frames per packet follow its rate, format,
  // flags and bytes per packet. The times of the packets then leave a gap of 32768 frames after each frame.
  'a CAF whose packets claim 32769 frames': {
    recording: encodeTone('long.caf', 44100, (bytes) => {
      bytes.writeUInt32BE(32769, bytes.indexOf('desc') + 32);
    }),
    rate: 44100,
    isWhole: true,
  },
  'a CAF whose packets claim 4097 frames': {
    recording: encodeTone('gaps.caf', 44100, (bytes) => {
      bytes.writeUInt32BE(4097, bytes.indexOf('desc') + 32);
    }),
    rate: 44100,
    isWhole: true,
  },
  // The stream opens at the first frame's rate; every later frame would be stretched to 44101 times its length.
  'an Ogg FLAC whose later frames state 1 Hz': {
    recording: oggFlacStating('hertz.ogg', 44101, 1),
    rate: 44101,
  },
  'an Ogg FLAC whose rate falls from 384 to 4 kHz after its first frame': {
    recording: oggFlacStating('falling.ogg', 384000, 4000),
    rate: 384000,
  },
  // libFLAC numbers the samples by the frame numbers.
  'a FLAC that states no length and numbers its first frame 2^31 - 1': {
    recording: encodeTone('numbered.flac', 44100, (bytes) =>
      numberingFrame(statingNoLength(bytes), 0, 2 ** 31 - 1),
    ),
    rate: 44100,
    isWhole: true,
  },
  // ... and by the stream info's length of a block, when the shortest and the longest are one, rather than the
  // frames' own of 4608. It then puts silence in the place of every frame but the first. At 8 s, the length
  // that the stream info states ends in none of the blocks so numbered.
  'a FLAC of 8 s whose stream info states blocks of 65535 frames': {
    recording: encodeTone(
      'blocks.flac',
      44100,
      (bytes) => {
        bytes.writeUInt16BE(65535, 8);
        bytes.writeUInt16BE(65535, 10);
      },
      { seconds: 8 },
    ),
    rate: 44100,
    seconds: 8,
    isWhole: true,
  },
  'a FLAC of 3 s whose stream info states 10 hours, which its last block is numbered to end': {
    recording: encodeTone('hours.flac', 44100, hoursOfFlac),
    rate: 44100,
    isWhole: true,
  },
};

// Makes every call that a recording meets, in a process of its own with a device that plays in real time, and
// times each step.
async function meetRecording(vld, { bank, score, mp3, tile, cover, recording, answers }) {
  const met = { seconds: {} };
  const timed = async (step, work) => {
    const start = process.hrtime.bigint();
    const result = await work();
    met.seconds[step] = Number(process.hrtime.bigint() - start) / 1e9;
    return result;
  };
  const call = (name, ...args) =>
    timed(
      name,
      () =>
        new Promise((resolve) => vld[`${name}Async`](...args, (error, result) => resolve({ error, result }))),
    );
  vld.auInit(bank, '');
  met.open = (await call('wsOpenSession', score, '', recording, true)).error;
  met.rate = vld.auGetSampleRate();
  await call('auPlay', false);
  await call('wsClose');
  await call('auClose');

  vld.wsOpenScore(score, '');
  met.sync = JSON.parse((await call('wsAutoSync', recording)).result);
  met.analyzer = await call('auInitAnalyzer', recording, 7, 1, 1, 400, 10);
  met.tiles = 0;
  await timed('tiles', () => {
    for (let frames; (frames = vld.auProcessNextTile(tile, tile)) > 0;) met.tiles += frames;
  });
  met.export = await call('auInitEncoder', recording, mp3, 0, 0);
  await timed('export', () => {
    while (vld.auEncodeNextFrame() > 0);
    vld.auCloseEncoder();
  });
  met.tags = await call('auGetTags', recording);
  met.artwork = await call('auSaveArtwork', recording, cover);
  met.megabytes = process.resourceUsage().maxRSS / 1024;
  require('node:fs').writeFileSync(answers, JSON.stringify(met));
  process.exit(0);
}

// A sanitizer's runtime makes every call slower by a factor of its own: under one, only the answers are checked.
const measures = !nodeEnvironment.LD_PRELOAD;

// Meets the recording in a process of its own and answers what it met.
function meet(recording) {
  for (const file of [files.mp3, files.cover]) fs.rmSync(file, { force: true });
  const answers = tempFile('answers.json');
  const { status, signal } = runInProcess(meetRecording, {
    args: [{ ...files, recording, answers }],
    env: { SDL_AUDIODRIVER: 'disk', SDL_DISKAUDIOFILE: '/dev/null' },
    timeout: 60000,
  });
  assert.equal(signal ?? status, 0);
  return JSON.parse(fs.readFileSync(answers, 'utf8'));
}

for (const [name, { recording, rate, seconds = Seconds, isWhole = false }] of Object.entries(liars)) {
  test(`${name}: every call answers within 2 s and 512 MB, and none finds it longer than its sound`, () => {
    const met = meet(recording);
    for (const [step, seconds] of Object.entries(met.seconds)) {
      if (measures) assert.ok(seconds < 2, `${step} took ${seconds.toFixed(2)} s`);
    }
    if (measures) assert.ok(met.megabytes < 512, `the process took ${Math.round(met.megabytes)} MB`);

    const frames = seconds * rate;
    assert.ok(met.sync.totalTime <= seconds + 1e-3, `${met.sync.totalTime} s`);
    if (met.rate === 0) {
      // A rate that no recording has is a recording that cannot be decoded.
      assert.deepEqual(
        [met.open, met.analyzer.error, met.export.error, met.sync.points],
        ['UnknownError', 'UnknownError', 'UnknownError', []],
      );
      assert.equal(fs.existsSync(files.mp3), false);
      return;
    }
    assert.deepEqual([met.open, met.rate], [null, rate]);
    const found = met.export.result;
    assert.ok(isWhole ? found === frames : found > 0 && found < frames, `${found} frames of ${frames}`);
    assert.deepEqual([met.analyzer.result, met.tiles], [Math.floor(found / 990), Math.floor(found / 990)]);
    assert.ok(decodeFile(files.mp3).channels[0].length <= found);
  });
}

// An Ogg Opus file of a minute in packets of 2.5 ms, each on a page of its own, and one of 120 ms at the end. Each
// page's time is that of the one before it and what its packet advances, in frames of 48 kHz after the encoder's
// lead.
function opusPages(advance, advanceLast) {
  const source = tempFile('source.wav', wavFile(tone(48000, 60), 48000));
  const encoded = (frameMs, seconds) => {
    const file = tempFile('opus.ogg');
    ffmpeg('-i', source, '-t', seconds, '-c:a', 'libopus', '-b:a', '24k', '-frame_duration', frameMs, file);
    return oggPackets(fs.readFileSync(file));
  };
  const [head, tags, ...packets] = encoded(2.5, 60);
  packets.push(encoded(120, 1)[2]);
  let granule = head.readUInt16LE(10);
  const pages = packets.map((packet, index) => {
    granule += index < packets.length - 1 ? advance : advanceLast;
    return { packets: [packet], granule };
  });
  return oggFile([{ packets: [head], granule: 0 }, { packets: [tags], granule: 0 }, ...pages]);
}

// PCM in MP4, which ffmpeg writes with one entry in the time table for all of its frames.
const pcmInMp4 = (name, change) =>
  encodeTone(name, 44100, change, { options: ['-c:a', 'pcm_s16le', '-f', 'mov'], seconds: 30 });
const twoEntries = (bytes) => {
  const [[frames, duration]] = timeTable(bytes);
  return withTimeTable(bytes, [
    [frames - 1, duration],
    [1, duration],
  ]);
};

// An M4A of the tone with iTunes tags and a cover, as ffmpeg writes them, with the moov box after the sound.
const coverImage = tempFile('cover.png');
ffmpeg('-f', 'lavfi', '-i', 'color=red:size=16x16', '-frames:v', '1', coverImage);
const taggedM4a = (name, change) =>
  encodeTone(name, 44100, change, {
    options: [
      ...['-i', coverImage, '-map', '0:a', '-map', '1:v'],
      ...['-c:a', 'aac', '-b:a', '96k', '-c:v', 'png', '-disposition:v', 'attached_pic'],
      ...['-metadata', 'title=Tone', '-metadata', 'artist=Sine'],
    ],
    seconds: 5,
  });

// Boxes that hold one another, each a header around the next, the deepest empty.
function nestedBoxes(type, depth) {
  const boxes = Buffer.alloc(8 * depth);
  for (let level = 0; level < depth; level++) {
    boxes.writeUInt32BE(8 * (depth - level), 8 * level);
    boxes.write(type, 8 * level + 4, 'latin1');
  }
  return boxes;
}

// The track's edit list with its one entry given the times over.
function replayed(bytes, times) {
  const path = ['moov', 'trak', 'edts', 'elst'];
  const list = mp4Boxes(bytes, path).at(-1);
  const entry = bytes.subarray(list + 16, list + 28);
  const count = Buffer.alloc(8);
  count.writeUInt32BE(times, 4);
  return withBox(bytes, path, mp4Box('elst', count, ...Array(times).fill(entry)));
}

// An iTunes tag of the reverse-domain kind that any program may add.
const freeformTag = (name, text) =>
  mp4Box(
    '----',
    mp4Box('mean', Buffer.alloc(4), Buffer.from('com.apple.iTunes')),
    mp4Box('name', Buffer.alloc(4), Buffer.from(name)),
    mp4Box('data', Buffer.from([0, 0, 0, 1, 0, 0, 0, 0]), Buffer.from(text)),
  );

// MP3 at 48 kHz and 128 kbit/s has frames of one size, which the sample table of MOV states once for all. Each
// frame's place is its number times the size from the chunk's offset on, so that the tables may state far more of
// them than the file holds. The moov box comes first, and keeps its size.
const mp3InMov = (name, change) =>
  encodeTone(name, 48000, change, {
    options: ['-c:a', 'libmp3lame', '-b:a', '128k', '-f', 'mov', '-movflags', '+faststart'],
    seconds: 5,
  });
const stated = (count) => (bytes) => {
  const table = ['moov', 'trak', 'mdia', 'minf', 'stbl'];
  const size = bytes.readUInt32BE(mp4Boxes(bytes, [...table, 'stsz']).at(-1) + 12);
  const sized = withBox(bytes, [...table, 'stsz'], mp4FullBox('stsz', size, count));
  return withBox(sized, [...table, 'stsc'], mp4FullBox('stsc', 1, 1, count, 1));
};

// An MP3 of the tone whose ID3v2 tag holds a cover, a title and an artist, then the frames given.
const plainMp3 = fs.readFileSync(
  encodeTone('plain.mp3', 44100, () => {}, { options: ['-id3v2_version', '0'] }),
);
const song = (version) => [
  frame('APIC', pictureData(Buffer.alloc(4096, 0x5a)), { version }),
  textFrame('TIT2', 'Air', { version }),
  textFrame('TPE1', 'Band', { version }),
];
const mp3Tagged = (name, frames, version) =>
  tempFile(name, Buffer.concat([tag([...song(version), ...frames], { version }), plainMp3]));
// The encoder's lead and padding as iTunes tells them in a comment, here of a length 1000 frames short of the
// sound, which the recording then lasts.
const itunesLength = frame(
  'COMM',
  Buffer.from(
    `\0engiTunSMPB\0 00000000 00000840 00000000 ${(Seconds * 44100 - 1000).toString(16)}`,
    'latin1',
  ),
  { version: 4 },
);
const descriptions = Array.from({ length: 40000 }, (_, i) =>
  frame('TXXX', Buffer.from(`\0d${i}\0v`, 'latin1'), { version: 4 }),
);
const titles = Array(1e6).fill(textFrame('TIT2', 'a'));

// A WAV file of the tone with a chunk before its sound or after it.
const plainWav = wavFile(tone(44100), 44100);
const riffChunk = (id, body) => {
  const header = Buffer.alloc(8);
  header.write(id);
  header.writeUInt32LE(body.length, 4);
  return Buffer.concat([header, body, Buffer.alloc(body.length % 2)]);
};
function wavWith(name, chunk, { beforeSound }) {
  const file = beforeSound
    ? Buffer.concat([plainWav.subarray(0, 36), chunk, plainWav.subarray(36)])
    : Buffer.concat([plainWav, chunk]);
  file.writeUInt32LE(file.length - 8, 4);
  return tempFile(name, file);
}
const infoEntries = Array.from({ length: 40000 }, (_, i) =>
  riffChunk(`X${i.toString(36).toUpperCase().padStart(3, '0')}`, Buffer.from('value\0')),
);
// Numbered from the last, since FFmpeg looks for each number among those before it unless they rise.
const cuePoints = Buffer.alloc(4 + 24 * 80000);
cuePoints.writeUInt32LE(80000);
for (let i = 0, at = 4; i < 80000; ++i, at += 24) {
  cuePoints.writeUInt32LE(80000 - i, at);
  cuePoints.writeUInt32LE(i, at + 4);
  cuePoints.write('data', at + 8);
  cuePoints.writeUInt32LE(i, at + 20);
}

// An RF64 file of the tone, whose sizes are in a chunk of their own, with a chunk after its sound.
const plainRf64 = encodeTone('plain.rf64.wav', 44100, () => {}, { options: ['-rf64', 'always'] });
const rf64With = (name, chunk) => tempFile(name, Buffer.concat([fs.readFileSync(plainRf64), chunk]));

// An AIFF file of the tone whose ID3 chunk holds the cover, the title, the artist and the frames given.
const plainAiff = fs.readFileSync(encodeTone('plain.aiff', 44100, () => {}));
function aiffTagged(name, frames) {
  const tagBytes = tag([...song(4), ...frames], { version: 4 });
  const header = Buffer.alloc(8);
  header.write('ID3 ');
  header.writeUInt32BE(tagBytes.length, 4);
  const file = Buffer.concat([plainAiff, header, tagBytes, Buffer.alloc(tagBytes.length % 2)]);
  file.writeUInt32BE(file.length - 8, 4);
  return tempFile(name, file);
}

// A CAF file of the tone whose info chunk, after its description, holds this many entries.
const plainCaf = encodeTone('plain.caf', 44100, () => {});
function cafWithInfo(name, count) {
  const bytes = fs.readFileSync(plainCaf);
  const entries = Buffer.from(Array.from({ length: count }, (_, i) => `key${i}\0v\0`).join(''), 'latin1');
  const header = Buffer.alloc(16);
  header.write('info');
  header.writeBigInt64BE(BigInt(4 + entries.length), 4);
  header.writeUInt32BE(count, 12);
  const afterDescription = 8 + 12 + 32;
  return tempFile(
    name,
    Buffer.concat([bytes.subarray(0, afterDescription), header, entries, bytes.subarray(afterDescription)]),
  );
}

// A chain of 10,000 Ogg Opus streams of 5 ms each, one after the other, each with a serial number of its own, and
// the same sound as a float WAV of the samples that one stream decodes to, repeated.
const Links = 10000;
const link = fs.readFileSync(
  encodeTone('link.ogg', 48000, () => {}, {
    options: ['-ac', '1', '-c:a', 'libopus', '-b:a', '24k', '-frame_duration', '2.5'],
    seconds: 0.005,
  }),
);
const chainedOpus = tempFile(
  'chain.ogg',
  Buffer.concat(Array.from({ length: Links }, (_, i) => withSerial(link, i + 1))),
);
const linkSamples = ffmpeg('-i', tempFile('link.ogg'), '-c:a', 'pcm_f32le', '-f', 'f32le', '-');
ffmpeg(
  ...['-f', 'f32le', '-ar', '48000', '-ac', '1'],
  ...['-i', tempFile('links.raw', Buffer.concat(Array(Links).fill(linkSamples)))],
  ...['-c:a', 'pcm_f32le', tempFile('links.wav')],
);

// Each case is [the liar, the same sound told truly, whether it has to cost about as much]. The liar lasts what the
// true file lasts, exports the same MP3, and answers every call within 2 s and 512 MB.
const retold = {
  'a CAF whose packets claim 4097 frames': [
    liars['a CAF whose packets claim 4097 frames'].recording,
    encodeTone('whole.caf', 44100, () => {}),
    true,
  ],
  'an Ogg Opus file whose pages jump 5000 frames for each packet of 2.5 ms, with one of 120 ms': [
    tempFile('jumps.ogg', opusPages(5000, 5760)),
    tempFile('honest.ogg', opusPages(120, 5760)),
    false,
  ],
  '30 s of PCM in MP4 whose time table has two entries': [
    pcmInMp4('two.mov', twoEntries),
    pcmInMp4('one.mov', () => {}),
    true,
  ],
  // Its last frame lasts two ticks, which a PCM frame cannot.
  '30 s of PCM in MP4 whose time table ends with an entry of two ticks a sample': [
    pcmInMp4('rounded.mov', (bytes) => {
      const [[frames]] = timeTable(bytes);
      return withTimeTable(bytes, [
        [frames - 1, 1],
        [1, 2],
      ]);
    }),
    pcmInMp4('one.mov', () => {}),
    true,
  ],
  'an M4A whose boxes nest 60,000 deep': [
    taggedM4a('nested.m4a', (bytes) => withinBox(bytes, ['moov'], nestedBoxes('udta', 60000))),
    taggedM4a('tagged.m4a', () => {}),
    true,
  ],
  'an M4A of 5 s whose edit list plays it 20,000 times': [
    taggedM4a('replayed.m4a', (bytes) => replayed(bytes, 20000)),
    taggedM4a('tagged.m4a', () => {}),
    true,
  ],
  // FFmpeg keeps them in a list that it searches through for each new one.
  'an M4A with 20,000 freeform tags': [
    taggedM4a('freeform.m4a', (bytes) =>
      withinBox(
        bytes,
        ['moov', 'udta', 'meta', 'ilst'],
        Buffer.concat(
          Array.from({ length: 20000 }, (_, index) => freeformTag(`NOTE${index}`, `note ${index}`)),
        ),
      ),
    ),
    taggedM4a('tagged.m4a', () => {}),
    false,
  ],
  'MP3 in MOV whose sample table states 89 million frames of one size in a chunk': [
    mp3InMov('stated.mov', stated(89e6)),
    mp3InMov('counted.mov', () => {}),
    true,
  ],
  // FFmpeg probes the bytes of a tag as large as this one for sound, so the true one is as large, with padding.
  'an MP3 whose tag holds 40,000 descriptions': [
    mp3Tagged('descriptions.mp3', [itunesLength, ...descriptions], 4),
    mp3Tagged('described.mp3', [itunesLength, Buffer.alloc(Buffer.concat(descriptions).length)], 4),
    true,
  ],
  'an MP3 whose tag holds a million one-byte titles after its own': [
    mp3Tagged('titles.mp3', titles, 3),
    mp3Tagged('titled.mp3', [], 3),
    false,
  ],
  'a WAV whose INFO list holds 40,000 entries': [
    wavWith('info.wav', riffChunk('LIST', Buffer.concat([Buffer.from('INFO'), ...infoEntries])), {
      beforeSound: false,
    }),
    tempFile('plain.wav', plainWav),
    true,
  ],
  // TagLib reads each chunk, at some 12 µs a chunk.
  'a WAV with 40,000 INFO lists of one entry': [
    wavWith(
      'lists.wav',
      Buffer.concat(
        infoEntries.map((entry) => riffChunk('LIST', Buffer.concat([Buffer.from('INFO'), entry]))),
      ),
      { beforeSound: false },
    ),
    tempFile('plain.wav', plainWav),
    false,
  ],
  'a WAV with 80,000 cue points': [
    wavWith('cues.wav', riffChunk('cue ', cuePoints), { beforeSound: true }),
    tempFile('plain.wav', plainWav),
    true,
  ],
  'a CAF whose info chunk holds 40,000 entries': [cafWithInfo('info.caf', 40000), plainCaf, true],
  'an Ogg Opus chain of 10,000 streams': [chainedOpus, tempFile('links.wav'), false],
  'an RF64 whose INFO list after its sound holds 40,000 entries': [
    rf64With('info.rf64.wav', riffChunk('LIST', Buffer.concat([Buffer.from('INFO'), ...infoEntries]))),
    plainRf64,
    true,
  ],
  'an AIFF whose ID3 chunk holds 40,000 descriptions': [
    aiffTagged('descriptions.aiff', descriptions),
    aiffTagged('described.aiff', [Buffer.alloc(Buffer.concat(descriptions).length)]),
    true,
  ],
};

for (const [name, [liar, honest, costsTheSame]] of Object.entries(retold)) {
  test(`${name} lasts and sounds as the same sound told truly, and costs ${costsTheSame ? 'about as much' : 'no more than the bounds'}`, () => {
    const told = meet(liar);
    const exported = fs.readFileSync(files.mp3);
    const cover = fs.existsSync(files.cover) ? fs.readFileSync(files.cover) : null;
    const truly = meet(honest);
    for (const [step, seconds] of Object.entries(told.seconds)) {
      if (!measures) continue;
      assert.ok(seconds < 2, `${step} took ${seconds.toFixed(2)} s`);
      if (costsTheSame)
        assert.ok(
          seconds < 2 * truly.seconds[step] + 0.1,
          `${step}: ${seconds} s, told truly ${truly.seconds[step]} s`,
        );
    }
    if (measures) assert.ok(told.megabytes < 512, `the process took ${Math.round(told.megabytes)} MB`);
    assert.deepEqual([told.open, told.rate, told.export.error], [null, truly.rate, null]);
    assert.equal(told.export.result, truly.export.result);
    assert.deepEqual([told.analyzer.result, told.tiles], [truly.analyzer.result, truly.tiles]);
    assert.ok(told.sync.totalTime <= truly.sync.totalTime + 1e-3, `${told.sync.totalTime} s`);
    assert.ok(exported.equals(fs.readFileSync(files.mp3)), 'the exports differ');
    assert.deepEqual([told.tags, told.artwork], [truly.tags, truly.artwork]);
    assert.deepEqual(cover, fs.existsSync(files.cover) ? fs.readFileSync(files.cover) : null);
  });
}
