// The beat and note records of Guitar Pro 3, and what versions 4 and 5 kept of them.

#include <bit>
#include <cmath>

#include "scoreio/formats/guitarpro/gp3reader.h"

namespace scoreio {
namespace {

// The bits tell which optional fields the record holds. The fields do not follow in bit order: the
// status byte, with the highest bit, comes first.
enum BeatFlag : uint8_t {
    IsDotted = 0x01,
    HasChord = 0x02,
    HasText = 0x04,
    HasBeatEffects = 0x08,
    HasMixChange = 0x10,
    IsTuplet = 0x20,
    HasStatus = 0x40,
};

enum ChordFlag : uint8_t { IsLongChord = 0x01 };

constexpr unsigned HighestStringBit = 0x40;
constexpr int ChordSlots = 6;
constexpr int ChordNameSize = 34;
constexpr int ControllerCount = 6;
constexpr int TiedNote = 2;
constexpr int DeadNote = 3;
constexpr int DeadGraceFret = 255;

} // namespace

// The record has no length of its own, so each flagged field must be consumed in exactly this
// order, even when its value is not used. One byte too many or too few would shift all that
// follows.
void GP3Reader::readBeat(int bar, int track, int voice) {
    const int strings = stringCounts[track];
    Beat beat;
    const uint8_t flags = data->readUByte();
    if (flags & HasStatus) data->skip(1);
    beat.noteValue = readNoteValue();
    if (flags & IsDotted) beat.dots = 1;
    if (flags & IsTuplet) {
        const int count = data->readInt();
        beat.tuplet = Tuplet(count, getTupletSpace(count));
    }
    if (flags & HasChord) readChord(beat, strings);
    if (flags & HasText) readText(beat);
    if (flags & HasBeatEffects) readBeatEffects(beat);
    if (flags & HasMixChange) readMixChange(beat);

    const uint8_t played = data->readUByte();
    beat.notes.reserve(std::popcount(played));
    // Slots run from the high bit down while strings are numbered the other way. With 6 strings,
    // 0x40 is string 5 and 0x02 is string 0.
    for (int slot = 0; slot < std::min(strings, StringSlots); ++slot) {
        if (played & (HighestStringBit >> slot)) readNote(beat, track, strings - 1 - slot);
    }
    // The notes that were read decide this, not the skipped status byte.
    beat.type = beat.notes.empty() ? "rest" : "chord";
    readBeatEnd();
    addBeat(std::move(beat), track, bar, 0, voice);
}

// The first byte chooses between two layouts. In the short one, the frets follow only if the
// stored base fret is at least 1: a stored 5 becomes 4, while a stored 0 becomes -1 and ends the
// chord after its name and base fret.
void GP3Reader::readChord(Beat& beat, int strings) {
    Chord& chord = beat.chord.make();
    if (data->readUByte() & IsLongChord) {
        readLongChord(chord, strings);
        return;
    }
    chord.name = readStringByteSizeOfInteger();
    chord.baseFret = sum(data->readInt(), -1);
    if (chord.baseFret >= 0) chord.frets = readChordFrets(ChordSlots, strings);
}

// Here the frets follow whatever the base fret is. It is handed to readChordFrets and not stored
// in the chord by this method.
void GP3Reader::readLongChord(Chord& chord, int strings) {
    data->skip(25);
    chord.name = readStringByte(ChordNameSize);
    const int baseFret = sum(data->readInt(), -1);
    chord.frets = readChordFrets(ChordSlots, strings, baseFret);
    data->skip(36);
}

void GP3Reader::readText(Beat& beat) {
    beat.words = readStringByteSizeOfInteger();
}

void GP3Reader::readBeatEffects(Beat& beat) {
    const uint8_t flags = data->readUByte();
    if (flags & FadesIn) beat.addModifier("volume", "in");
    if (flags & (HasVibrato | HasWideVibrato)) beat.addEffect("vibrato");
    if (flags & HasSlap) {
        // The whammy bar shares this field, as technique 0.
        if (const int technique = data->readUByte(); technique == 0) {
            // Both branches consume four more bytes, here as the integer that readTremolo reads.
            readTremolo(beat);
        } else {
            addSlapTechnique(beat, technique);
            data->skip(4);
        }
    }
    if (flags & HasBrush) readBrush(beat);
    if (flags & HasNaturalHarmonic) beat.addEffect("harmonics", "natural");
    if (flags & HasArtificialHarmonic) beat.addEffect("harmonics", "artificial");
}

void GP3Reader::readTremolo(Beat& beat) {
    addDip(beat, data->readInt());
}

// Both bytes are present whenever the brush flag is set, so both must be read even if the first is
// true.
void GP3Reader::readBrush(Beat& beat) {
    if (data->readBool()) beat.addModifier("brush", "up");
    if (data->readBool()) beat.addModifier("brush", "dn");
}

void GP3Reader::readMixChange(Beat& beat) {
    // The order is fixed: instrument, controllers, tempo, then one byte per change. Two changed
    // controllers and a tempo of 120 leave 3 bytes to skip.
    data->skip(1); // Instrument.
    const int controllers = readControllers();
    const bool hasTempo = readTempo(beat);
    // For each value that changes, the time that the change takes.
    data->skip(controllers + (hasTempo ? 1 : 0));
}

int GP3Reader::readControllers() {
    int changed = 0;
    for (int controller = 0; controller < ControllerCount; ++controller) {
        // A negative value means that the controller stays as it is; 0 is a real change.
        if (data->readByte() >= 0) ++changed;
    }
    return changed;
}

bool GP3Reader::readTempo(Beat& beat) {
    const int bpm = data->readInt();
    if (bpm > 0) beat.bpm = static_cast<float>(bpm);
    // A tempo of 0 leaves the beat's bpm alone but still counts as a change, since its time byte
    // follows. Only a negative value has none.
    return bpm >= 0;
}

void GP3Reader::readNote(Beat& beat, int track, int string) {
    const int index = static_cast<int>(beat.notes.size());
    // This reference holds only while beat.notes does not grow, so nothing called below may add a
    // note to it.
    Note& note = beat.notes.emplace_back();
    note.str = string;

    const uint8_t flags = data->readUByte();
    addAccents(beat, index, flags);
    note.ghost = flags & IsGhost;
    if (flags & HasFret) {
        // The type comes well before the fret itself, though one flag announces both. Types other
        // than tied and dead need no mark.
        const int type = data->readUByte();
        note.dead = type == DeadNote;
        if (type == TiedNote) beat.addLinkToNote(index, "tie");
    }
    readNoteStart(flags);
    // Dynamics are stored per note but kept per beat, so the last note that states them wins.
    if (flags & HasDynamics) beat.dynamics = readDynamics();
    note.fret = flags & HasFret ? data->readByte() : 0;
    // Needs the string and the fret, so both must be set by now.
    note.key = keyOf(note, track);
    if (flags & HasFingering) {
        note.lf = data->readByte();
        note.rf = data->readByte();
    }
    readNoteEnd(note, flags);
    if (flags & HasNoteEffects) readNoteEffects(beat, track, index);
}

void GP3Reader::readNoteStart(uint8_t flags) {
    if (flags & HasOwnLength) data->skip(2);
}

// Slide and hopo are bare flags, but bend and grace bring data and must be read in this order.
void GP3Reader::readNoteEffects(Beat& beat, int track, int note) {
    const uint8_t flags = data->readUByte();
    if (flags & IsSlide) beat.addLinkToNote(note, "slide");
    if (flags & IsHopo) beat.addLinkToNote(note, "hopo");
    if (flags & HasBend) readBend(beat, note);
    if (flags & HasGrace) readGrace(beat, track, note);
}

void GP3Reader::readBend(Beat& beat, int note) {
    const std::string_view shape = getBendSubType(data->readByte());
    // Stored in hundredths: 50 gives 0.5. Shape and amount are read in statements of their own,
    // which fixes their order in the stream.
    const double amount = data->readInt() * 0.01;
    beat.addBendToNote(note, shape, amount, readPitchAlt());
}

// The grace note has no string of its own in the record and takes that of the note it precedes.
void GP3Reader::readGrace(Beat& beat, int track, int note) {
    Note& grace = beat.graceNotes.emplace_back();
    grace.str = beat.notes[note].str;
    grace.fret = data->readUByte();
    data->skip(2); // Dynamics and transition.
    // The byte is a power of two over an eighth: 0 gives 8, 1 gives 16 and 2 gives 32.
    grace.noteValue = std::ldexp(8.0, data->readUByte());
    // Must come before keyOf, because it replaces the fret that marks a dead note with 0, and 255
    // would otherwise enter the key.
    readGraceEnd(grace);
    grace.key = keyOf(grace, track);
}

void GP3Reader::readGraceEnd(Note& grace) {
    grace.dead = grace.fret == DeadGraceFret;
    if (grace.dead) grace.fret = 0;
}

// Adds the open string, the fret and the capo: 40, 3 and 2 give 45. The tuning is taken from staff
// 0, the one that readBeat adds its beats to.
int GP3Reader::keyOf(const Note& note, int track) const {
    return sum(score->getTuningAtString(track, 0, note.str), note.fret, score->getCapoAtTrack(track));
}

} // namespace scoreio
