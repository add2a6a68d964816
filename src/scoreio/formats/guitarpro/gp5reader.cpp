/*
 * Adapts the inherited reading sequence to version 5, whose two variants, 5.00 and 5.10, differ in
 * padding and in a few extra strings; isVersion510 decides at each such place. Much of the data is
 * passed over rather than kept, yet the sizes skipped have to be exact because the next field is
 * found by position alone. Several overrides wrap the inherited step and only add what stands
 * before or after it. Each bar of a track now holds two voices, and swing is given bar by bar
 * instead of once in the header.
 */
#include "scoreio/formats/guitarpro/gp5reader.h"

#include <bit>
#include <cmath>

#include "utils/numbers.h"

namespace scoreio {
namespace {

using enum DirectionType;

// The header has one slot for each sign, which holds the number of its bar.
constexpr std::array DirectionSlots{
    Coda,
    DoubleCoda,
    Segno,
    SegnoSegno,
    Fine,
    DaCapo,
    DaCapoAlCoda,
    DaCapoAlDoubleCoda,
    DaCapoAlFine,
    DaSegno,
    DaSegnoAlCoda,
    DaSegnoAlDoubleCoda,
    DaSegnoAlFine,
    DaSegnoSegno,
    DaSegnoSegnoAlCoda,
    DaSegnoSegnoAlDoubleCoda,
    DaSegnoSegnoAlFine,
    DaCoda,
    DaDoubleCoda,
};

constexpr int PageTexts = 11;
constexpr int MaxPlayCount = 99;
constexpr int SharpNote = 1;
constexpr int FlatNote = 2;

enum BeamFlag : uint8_t { BreaksSecondaryBeam = 0x08 };
enum GraceFlag : uint8_t { IsDeadGrace = 0x01 };

enum SlideFlag : uint8_t {
    // Covers two bits, either of which makes a link to the next note.
    SlidesToNext = 0x03,
    SlidesOutDown = 0x04,
    SlidesOutUp = 0x08,
    SlidesInUp = 0x10,
    SlidesInDown = 0x20,
};

// The values are the codes in the file. readHarmonic checks the range by the first and last of
// them, so they must stay without gaps.
enum class Harmonic { Natural = 1, Artificial, Tapped, Pinch, Semi };

} // namespace

void GP5Reader::readHeader() {
    readInfo();
    readLyrics();
    readPageSetup();
    tempo = data->readInt();
    if (isVersion510()) data->skip(1); // Whether the tempo is shown.
    key = data->readInt();
    data->skip(1); // Octave.
    readChannels();
    readDirections();
    data->skip(4); // Reverb.
}

void GP5Reader::readAuthors() {
    GP4Reader::readAuthors();
    score->info.musicBy = readStringByteSizeOfInteger();
}

void GP5Reader::readPageSetup() {
    data->skip(isVersion510() ? 49 : 30);
    for (int text = 0; text < PageTexts; ++text) {
        data->skip(4);
        readStringByte(0);
    }
}

void GP5Reader::readDirections() {
    // The order of DirectionSlots is the order of the file, and a slot is consumed even when its
    // sign is unused. Bars count from 1, so 5 means index 4, and zero or less means that the sign
    // does not occur.
    for (const DirectionType type : DirectionSlots) {
        if (const int barNumber = data->readShort(); barNumber > 0) addDirection(type, barNumber - 1);
    }
}

void GP5Reader::readBar(int index) {
    if (index > 0) data->skip(1);
    const uint8_t flags = data->readUByte();
    Bar bar = readBarStart(flags);
    if (flags & ClosesRepeat) {
        // This version counts the first pass too.
        if (const int plays = data->readUByte(); plays <= MaxPlayCount) bar.repeatCount = plays - 1;
    }
    readBarMarks(bar, flags);
    if (flags & (HasNumerator | HasDenominator)) data->skip(4); // Beaming.
    // This byte is present in every bar, whatever HasEnding says. It is a bit mask here, so its
    // set bits are counted: 0x05 gives 2.
    bar.altCount = std::popcount(data->readUByte());
    if (const int swing = data->readByte(); swing != 0) {
        // A swing of 1 gives 8 and 2 gives 16. A shift would be undefined for a negative or large
        // byte, while ldexp accepts them all.
        bar.tripletFeel = utils::truncateTo<int>(std::ldexp(4.0, swing));
    }
    addBar(std::move(bar));
}

void GP5Reader::readTracks(int count) {
    // The inherited loop calls readTrack virtually, so the padding of each track is handled there
    // and only the bytes after the last one remain.
    GP4Reader::readTracks(count);
    data->skip(isVersion510() ? 1 : 2);
}

void GP5Reader::readTrack(int index) {
    // In 5.10 this byte stands before the first track only, in 5.00 before each of them.
    if (index == 0 || !isVersion510()) data->skip(1);
    GP4Reader::readTrack(index);
    data->skip(isVersion510() ? 49 : 44);
    readSoundEffect();
}

// The name and category of an amplifier or pedal.
void GP5Reader::readSoundEffect() {
    // The check is made here so that callers can ask for the record in either variant.
    if (!isVersion510()) return;
    readStringByteSizeOfInteger();
    readStringByteSizeOfInteger();
}

void GP5Reader::readBarBeats(int bar, int track) {
    // A line break separates each from the one before.
    if (bar > 0 || track > 0) data->skip(1);
    // Both voices are stored with a beat count of their own, so the second is read even when it is
    // empty.
    readVoice(bar, track, 0);
    readVoice(bar, track, 1);
}

void GP5Reader::readBeatEnd() {
    data->skip(1);
    if (data->readUByte() & BreaksSecondaryBeam) data->skip(1);
}

void GP5Reader::readChord(Beat& beat, int strings) {
    data->skip(1); // The format, which is always the long one.
    readLongChord(beat.chord.make(), strings);
}

void GP5Reader::readDiagram(Chord& chord, int strings, int baseFret) {
    // The base fret is kept on the chord and the frets are read without it, whereas version 4
    // passes it to readChordFrets.
    chord.baseFret = baseFret;
    chord.frets = readChordFrets(StringSlots, strings);
}

void GP5Reader::readMixChange(Beat& beat) {
    data->skip(17); // Instrument and sound.
    // The count must be held until the tempo has been read, since one byte for each changed
    // controller follows only then.
    const int controllers = readControllers();
    readStringByteSizeOfInteger(); // The name of the tempo.
    const bool hasTempo = readTempo(beat);
    data->skip(controllers);
    if (hasTempo) data->skip(isVersion510() ? 2 : 1);
    data->skip(2);
    readSoundEffect();
}

void GP5Reader::addAccents(Beat& beat, int note, uint8_t flags) {
    if (flags & IsMarcato) beat.addModifierToNote(note, "marcato");
    GP4Reader::addAccents(beat, note, flags);
}

void GP5Reader::readNoteEnd(Note& note, uint8_t flags) {
    if (flags & HasOwnLength) data->skip(8);
    const int spelling = data->readUByte();
    if (spelling == SharpNote) note.acc = "#";
    if (spelling == FlatNote) note.acc = "b";
}

// Only the last link that leaves a note is kept, so here a hammer-on wins over a slide, unlike in version 4.
void GP5Reader::readNoteEffects(Beat& beat, int track, int note) {
    const uint8_t flags = data->readUByte();
    const uint8_t flags2 = data->readUByte();
    readEffectRecords(beat, track, note, flags, flags2);
    if (flags2 & HasNoteVibrato) beat.addEffectToNote(note, "vibrato");
    if (flags2 & IsStaccato) beat.addModifierToNote(note, "staccato");
    if (flags2 & IsPalmMuted) beat.addEffectToNote(note, "palmMute");
    if (flags & IsHopo) beat.addLinkToNote(note, "hopo");
    if (flags & LetsRing) beat.addEffectToNote(note, "letRing");
}

void GP5Reader::readGraceEnd(Note& grace) {
    grace.dead = data->readUByte() & IsDeadGrace;
}

void GP5Reader::readSlide(Beat& beat, int note) {
    const uint8_t flags = data->readUByte();
    // The slides are independent bits here, so one note can have several: 0x12 adds both the link
    // and inUp.
    if (flags & SlidesToNext) beat.addLinkToNote(note, "slide");
    if (flags & SlidesOutDown) beat.addModifierToNote(note, "slide", "outDn");
    if (flags & SlidesOutUp) beat.addModifierToNote(note, "slide", "outUp");
    if (flags & SlidesInUp) beat.addModifierToNote(note, "slide", "inUp");
    if (flags & SlidesInDown) beat.addModifierToNote(note, "slide", "inDn");
}

void GP5Reader::readHarmonic(Beat& beat, int note) {
    const auto kind = static_cast<Harmonic>(data->readByte());
    // The enum is based on int, so any byte survives the cast and can be checked afterwards.
    if (kind < Harmonic::Natural || kind > Harmonic::Semi) return;
    if (kind == Harmonic::Artificial) data->skip(3); // Note, accidental and octave.
    if (kind == Harmonic::Tapped) data->skip(1);     // Fret.
    beat.addEffectToNote(note, "harmonics", kind == Harmonic::Natural ? "natural" : "artificial");
}

} // namespace scoreio
