'use strict';
// GPIF documents, and the containers of Guitar Pro 6 and 7 around them.
const zlib = require('node:zlib');
const { bytes, int16, int32 } = require('./bytes');

const SECTOR = 4096;

// { A: 1, B: { C: 'x' } } gives <A>1</A><B><C>x</C></B>, and a list repeats its element. Keys that start with
// "$" are attributes. `Properties` lists <Property name="key"> elements. Texts are not escaped.
function xml(content) {
  if (typeof content !== 'object') return String(content);
  return Object.entries(content)
    .filter(([name, value]) => !name.startsWith('$') && value !== undefined)
    .flatMap(([name, value]) => [value].flat().map((item) => element(name, item)))
    .join('');
}

function element(name, content) {
  const entries = typeof content === 'object' ? Object.entries(content) : [];
  if (name === 'Properties') {
    content = { Property: entries.map(([$name, value]) => ({ $name, ...value })) };
  }
  const attributes = entries
    .filter(([key]) => key.startsWith('$'))
    .map(([key, value]) => ` ${key.slice(1)}="${value}"`);
  return `<${name}${attributes.join('')}>${xml(content)}</${name}>`;
}

// A document from nested music, which it flattens into sections with ids. Besides its elements, a master bar
// has `staves`, a staff bar `voices` (lists of beats, or null for an empty slot), a beat `notes` and `rhythm`.
function gpif({ Score = {}, tracks, automations = [], bars = [] }) {
  const sections = { Bar: [], Voice: [], Beat: [], Note: [], Rhythm: [] };
  const add = (kind, content) => sections[kind].push({ $id: sections[kind].length, ...content }) - 1;
  const ids = (list, addOne) => list?.map(addOne).join(' ');
  const rhythmIds = new Map();

  function addBeat({ notes, rhythm = { NoteValue: 'Whole' }, ...beat }) {
    if (!rhythmIds.has(rhythm)) rhythmIds.set(rhythm, add('Rhythm', rhythm));
    const Notes = ids(notes, (note) => add('Note', note));
    return add('Beat', { Rhythm: { $ref: rhythmIds.get(rhythm) }, Notes, ...beat });
  }
  const addVoice = (beats) => (beats ? add('Voice', { Beats: ids(beats, addBeat) }) : -1);
  const addBar = ({ voices, ...bar }) => add('Bar', { Clef: 'G2', Voices: ids(voices, addVoice), ...bar });
  const MasterBar = bars.map(({ staves, ...bar }) => ({ Bars: ids(staves, addBar), ...bar }));

  const lists = Object.entries(sections).map(([kind, list]) => [`${kind}s`, { [kind]: list }]);
  return xml({
    GPIF: {
      Score,
      MasterTrack: { Automations: { Automation: automations } },
      Tracks: { Track: tracks },
      MasterBars: { MasterBar },
      ...Object.fromEntries(lists),
    },
  });
}

const tuning = (Pitches) => ({ Tuning: { Pitches } });
const STANDARD_TUNING = tuning('40 45 50 55 59 64');

function fretted(String, Fret, Properties = {}) {
  return { Properties: { String: { String }, Fret: { Fret }, ...Properties } };
}

// A document of one guitar whose `count` master bars all play one bar: `voices` voices, each a chord of `chord`
// notes played `beats` times. The bars between the first and the last are played `passes` times. Many notes
// in a few bytes.
function repeatedBar({
  count,
  Time = '4/4',
  voices = 1,
  beats = 1,
  chord = 1,
  NoteValue = 'Quarter',
  passes = 1,
}) {
  const ids = (length, id) => Array.from({ length }, (_, index) => id ?? index).join(' ');
  const repeat = (index) => {
    if (passes < 2 || (index > 0 && index < count - 1)) return undefined;
    return { $start: index === 0, $end: index === count - 1, $count: passes };
  };
  const MasterBar = Array.from({ length: count }, (_, index) => ({ Time, Repeat: repeat(index), Bars: 0 }));
  return xml({
    GPIF: {
      Score: {},
      MasterTrack: { Automations: { Automation: { Type: 'Tempo', Bar: 0, Value: '120 2' } } },
      Tracks: { Track: { Name: 'Guitar', Properties: STANDARD_TUNING } },
      MasterBars: { MasterBar },
      Bars: { Bar: { $id: 0, Clef: 'G2', Voices: ids(voices) } },
      Voices: { Voice: Array.from({ length: voices }, (_, $id) => ({ $id, Beats: ids(beats, 0) })) },
      Beats: { Beat: { $id: 0, Rhythm: { $ref: 0 }, Notes: ids(chord) } },
      Notes: { Note: Array.from({ length: chord }, (_, $id) => ({ $id, ...fretted($id % 6, 0) })) },
      Rhythms: { Rhythm: { $id: 0, NoteValue } },
    },
  });
}

// A document of `tracks` guitars whose `count` master bars all play one bar of `beats` sixteenths, each a chord
// of `chord` notes that carry the note elements and properties given.
function repeatedBand({ tracks, count, beats = 16, chord = 1, note = {}, properties = {} }) {
  const ids = (length, id) => Array.from({ length }, (_, index) => id ?? index).join(' ');
  const notes = Array.from({ length: chord }, (_, $id) => ({
    $id,
    ...note,
    Properties: { String: { String: $id % 6 }, Fret: { Fret: 0 }, ...properties },
  }));
  return xml({
    GPIF: {
      Score: {},
      MasterTrack: { Automations: { Automation: { Type: 'Tempo', Bar: 0, Value: '120 2' } } },
      Tracks: {
        Track: Array.from({ length: tracks }, (_, i) => ({
          Name: `Guitar ${i + 1}`,
          Properties: STANDARD_TUNING,
        })),
      },
      MasterBars: { MasterBar: Array.from({ length: count }, () => ({ Time: '4/4', Bars: ids(tracks) })) },
      Bars: { Bar: Array.from({ length: tracks }, (_, $id) => ({ $id, Clef: 'G2', Voices: 0 })) },
      Voices: { Voice: { $id: 0, Beats: ids(beats, 0) } },
      Beats: { Beat: { $id: 0, Rhythm: { $ref: 0 }, Notes: ids(chord) } },
      Notes: { Note: notes },
      Rhythms: { Rhythm: { $id: 0, NoteValue: '16th' } },
    },
  });
}

// A Guitar Pro 7 file: a zip archive of one entry. `size` is the unpacked size that it claims. `wide` lists
// those of "size", "packedSize" and "offset" that its directory keeps in a Zip64 block.
function gp7(text, { name = 'Content/score.gpif', size = Buffer.byteLength(text), wide = [] } = {}) {
  const gzip = zlib.gzipSync(text);
  const [packed, checksum] = [gzip.subarray(10, -8), gzip.subarray(-8, -4)];
  const [version, flags, deflate, time] = [int16(20), int16(0), int16(8), int32(0)];
  const header = [version, flags, deflate, time, checksum];
  const entry = bytes(
    'PK\x03\x04',
    header,
    int32(packed.length),
    int32(size),
    int32(name.length),
    name,
    packed,
  );

  const values = { size, packedSize: packed.length, offset: 0 };
  const field = (key) => int32(wide.includes(key) ? -1 : values[key]);
  const zip64 = [int16(1), int16(8 * wide.length), wide.map((key) => [int32(values[key]), int32(0)])];
  const otherBlock = ['UT', int16(1), 0];
  const extra = bytes(otherBlock, wide.length ? zip64 : []);
  const sizes = [field('packedSize'), field('size'), int16(name.length), int16(extra.length)];
  const directory = bytes(
    'PK\x01\x02',
    version,
    header,
    sizes,
    Buffer.alloc(10),
    field('offset'),
    name,
    extra,
  );
  const counts = [int32(0), int16(1), int16(1)];
  return bytes(
    entry,
    directory,
    'PK\x05\x06',
    counts,
    int32(directory.length),
    int32(entry.length),
    int16(0),
  );
}

// An uncompressed Guitar Pro 6 file of entries { name, text, type, size, listed }, each with its sectors in
// reverse; `listed` may change the list of sector numbers that the entry holds.
function bcfs(entries) {
  const sector = (content) => Buffer.concat([content], SECTOR);
  const sectors = [sector(bytes())];
  for (const { name = 'score.gpif', text, type = 2, size, listed = (numbers) => numbers } of entries) {
    const content = Buffer.from(text);
    const count = Math.ceil(content.length / SECTOR);
    const parts = Array.from({ length: count }, (_, i) => content.subarray(i * SECTOR, (i + 1) * SECTOR));
    const numbers = parts.map((_, i) => int32(sectors.length + count - i));
    const head = Buffer.concat([bytes(int32(type), name)], 140);
    sectors.push(sector(bytes(head, int32(size ?? content.length), int32(0), listed(numbers))));
    sectors.push(...parts.reverse().map(sector));
  }
  return bytes('BCFS', sectors);
}

const gp6 = (text) => bcfs([{ text }]);

// A compressed Guitar Pro 6 file of chunks: up to three bytes as they are, or a copy { distance, length }.
function bcfz(chunks) {
  const high = (value, count) => value.toString(2).padStart(count, '0');
  const low = (value, count) => [...high(value, count)].reverse().join('');
  const bits = chunks.map((chunk) => {
    if (Buffer.isBuffer(chunk))
      return `0${low(chunk.length, 2)}${[...chunk].map((b) => high(b, 8)).join('')}`;
    const width = Math.max(chunk.distance, chunk.length).toString(2).length;
    return `1${high(width, 4)}${low(chunk.distance, width)}${low(chunk.length, width)}`;
  });
  const stream = `${bits.join('')}${'0'.repeat(16)}`.match(/.{8}/g).map((byte) => parseInt(byte, 2));
  return bytes('BCFZ', int32(0x7fffffff), Buffer.from(stream));
}

module.exports = {
  xml,
  gpif,
  repeatedBar,
  repeatedBand,
  tuning,
  STANDARD_TUNING,
  fretted,
  gp6,
  gp7,
  bcfs,
  bcfz,
};
