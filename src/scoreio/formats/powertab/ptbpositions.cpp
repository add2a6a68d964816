// PTBReader: a position, which is one beat, and its notes.

#include "scoreio/formats/powertab/ptbreader.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace scoreio {
namespace {

enum PositionFlag : uint32_t {
    Dotted = 0x0000'0100,
    DoubleDotted = 0x0000'0200,
    Vibrato = 0x0000'0800,
    WideVibrato = 0x0000'1000,
    BrushDown = 0x0000'2000,
    BrushUp = 0x0000'4000,
    PalmMute = 0x0020'0000,
    Grace = 0x0100'0000,
    LetRing = 0x0800'0000,
};

enum NoteFlag : uint8_t { Tied = 0x01, Dead = 0x02, Legato = 0x08, NaturalHarmonic = 0x40, Ghost = 0x80 };

// A symbol is four bytes, of which the last tells its kind.
using Symbol = std::array<uint8_t, 4>;
// These are tested as bits, so one symbol of a position can be both kinds, whereas the two kinds
// below belong to notes and are compared as whole bytes.
enum PositionSymbolFlag : uint8_t { WhammyBar = 0x01, MultiBarRest = 0x08 };
constexpr uint8_t SlideSymbol = 0x64;
constexpr uint8_t BendSymbol = 0x65;

// A byte that matches no enumerator, such as 0, adds no slide in that direction.
enum class SlideOut : uint8_t { Shift = 1, Legato, Down, Up };
enum class SlideIn : uint8_t { FromBelow = 1, FromAbove };

// The symbol's third byte is the index, so the order of the names is part of the format.
constexpr const char* WhammyShapes[] = {"dip", "dive", "diveHold", "relUp", "return", "returnHold", "invDip"};
constexpr const char* BendShapes[] = {"bend",     "bendRel", "bend",     "ghost",
                                      "ghostRel", "ghost",   "ghostRel", "ghostRel"};

// A note packs its string into the top three bits and its fret into the lower five: 0x45 is string
// 2, fret 5.
constexpr int StringShift = 5;
constexpr int FretMask = 0x1F;

std::vector<Symbol> readSymbols(utils::ByteArray& data) {
    // The count is a signed byte; a negative one is taken as no symbols instead of turning into a
    // huge size.
    std::vector<Symbol> symbols(std::max<int>(data.readByte(), 0));
    for (auto& symbol : symbols)
        for (auto& byte : symbol) byte = data.readUByte();
    return symbols;
}

// Both numbers are stored less one: 0x11 gives 2 + 1 = 3 notes in the space of 1 + 1 = 2, a
// triplet. A plain 0 gives 1 in 1, which is no tuplet.
Tuplet tupletOf(int grouping) {
    const int total = ((grouping >> 3) & 0x0F) + 1;
    const int space = (grouping & 0x07) + 1;
    return total > space ? Tuplet(total, space) : Tuplet();
}

void readWhammy(Beat& beat, const Symbol& symbol) {
    // The amount is signed, so 0xFC means -4. A shape beyond the table is dropped.
    if (symbol[2] < std::size(WhammyShapes))
        beat.addWhammy(WhammyShapes[symbol[2]], static_cast<int8_t>(symbol[0]));
}

void readBeatEffects(Beat& beat, uint32_t flags) {
    if (flags & (Vibrato | WideVibrato)) beat.addEffect("vibrato");
    if (flags & BrushDown) beat.addModifier("brush", "dn");
    if (flags & BrushUp) beat.addModifier("brush", "up");
    if (flags & PalmMute) beat.addEffect("palmMute");
    if (flags & LetRing) beat.addEffect("letRing");
}

// The way out and the way in are separate bytes, so one note can have both.
void readSlide(Beat& beat, int noteIndex, const Symbol& symbol) {
    const auto out = static_cast<SlideOut>(symbol[1]);
    if (out == SlideOut::Shift || out == SlideOut::Legato) beat.addLinkToNote(noteIndex, "slide");
    if (out == SlideOut::Down) beat.addModifierToNote(noteIndex, "slide", "outDn");
    if (out == SlideOut::Up) beat.addModifierToNote(noteIndex, "slide", "outUp");

    const auto in = static_cast<SlideIn>(symbol[2]);
    if (in == SlideIn::FromBelow) beat.addModifierToNote(noteIndex, "slide", "inUp");
    if (in == SlideIn::FromAbove) beat.addModifierToNote(noteIndex, "slide", "inDn");
}

} // namespace

// The reads follow the layout of the file and must keep their order. A beat that is dropped in the
// end still has to be read whole, or the next one would start at the wrong byte.
void PTBReader::readBeat(int staff, int voice, int section) {
    Beat beat;
    beat.voiceId = voice;
    beat.sectionPos = readPosition();
    beat.tuplet = tupletOf(data->readUByte());
    const uint32_t flags = data->readUInt();
    if (flags & (Dotted | DoubleDotted)) beat.dots = flags & DoubleDotted ? 2 : 1;
    beat.noteValue = data->readByte();

    beat.multiBarRest = 1;
    for (const auto& symbol : readSymbols(*data)) {
        if (symbol.back() & WhammyBar) readWhammy(beat, symbol);
        if (symbol.back() & MultiBarRest) beat.multiBarRest = static_cast<int8_t>(symbol[0]);
    }

    // An ordinary beat adds nothing to its position, while a rest of 4 bars at position 0 is
    // looked up at 3. The symbols must therefore be read first.
    beat.trackIndex = trackIndexAt(staff, section, beat.sectionPos + beat.multiBarRest - 1);
    // The notes of a staff that nobody plays are read all the same, as the first guitar's: a later release
    // may recall their bends.
    static const Guitar unknown;
    const size_t player = std::max(beat.trackIndex, 0);
    readArray([&] { readNote(beat, player < tracks.size() ? tracks[player] : unknown); });
    // addPlayingGuitars uses `trackIndex` as an index into `tracks` without a check, so a beat
    // without a valid guitar must not get past this line.
    if (beat.trackIndex < 0 || player >= tracks.size()) return;

    if (beat.notes.empty()) {
        beat.type = "rest";
    } else {
        beat.type = flags & Grace ? "grace" : "chord";
        // Rests do not count: a guitar that has nothing else gets no track in the score.
        tracks[beat.trackIndex].hasBeats = true;
    }
    readBeatEffects(beat, flags);
    if (beat.multiBarRest > 1) {
        // Several staves can have a rest at the same position; the longest one is kept.
        int& longest = multiBarRests[beat.sectionPos];
        longest = std::max(longest, beat.multiBarRest);
    }
    // The beats of a section are placed in bars once all its bar lines are read, so they count from here.
    requireReadable(beats.size() + sectionBeats.size() < MaxBeats);
    sectionBeats.push_back(std::move(beat));
}

void PTBReader::readNote(Beat& beat, const Guitar& guitar) {
    const int packed = data->readUByte();
    Note note;
    // The file numbers strings from the highest, but `tuning` starts with the lowest. On six
    // strings, number 2 becomes 6 - 1 - 2 = 3. A number beyond the guitar's strings gives a
    // negative result, and the pitch is then taken from string 0.
    note.str = static_cast<int>(guitar.tuning.size()) - 1 - (packed >> StringShift);
    note.fret = packed & FretMask;
    const int openString = guitar.tuning.empty() ? 0 : guitar.tuning[std::max(note.str, 0)];
    // Frets count from the capo: an open string of 55 with the capo at 2 and fret 5 gives 62.
    note.key = openString + guitar.capo + note.fret;
    readNoteEffects(beat, beat.addNote(std::move(note)));
}

void PTBReader::readNoteEffects(Beat& beat, int noteIndex) {
    const int flags = data->readShort();
    for (const auto& symbol : readSymbols(*data)) {
        if (symbol.back() == SlideSymbol) readSlide(beat, noteIndex, symbol);
        if (symbol.back() == BendSymbol) readBend(beat, noteIndex, symbol);
    }
    if (flags & Tied) beat.addLinkToNote(noteIndex, "tie");
    if (flags & Legato) beat.addLinkToNote(noteIndex, "hopo");
    // The harmonic is set on the beat as a whole, unlike the links above, which belong to this
    // note.
    if (flags & NaturalHarmonic) beat.addEffect("harmonic", "natural");
    beat.notes[noteIndex].dead = flags & Dead;
    beat.notes[noteIndex].ghost = flags & Ghost;
}

void PTBReader::readBend(Beat& beat, int noteIndex, const Symbol& symbol) {
    // The file counts quarter tones. A release gives no amount: it starts where the string was bent to.
    double semitones = (symbol[0] >> 4) / 2.0;
    if (const int string = beat.notes[noteIndex].str; string >= 0) {
        // The amount is remembered per string, across beats. After a bend of 0x40, which is 4
        // quarter tones or 2 semitones, a symbol with amount 0 on that string gets 2 as well.
        int& last = bendValues[string];
        if (semitones == 0) semitones = last;
        last = static_cast<int>(semitones);
    }
    if (const size_t shape = symbol[2] >> 4; shape < std::size(BendShapes))
        beat.addBendToNote(noteIndex, BendShapes[shape], semitones);
}

} // namespace scoreio
