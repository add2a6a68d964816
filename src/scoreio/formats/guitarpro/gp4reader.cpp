/*
 * Replaces those steps of the version 3 reader whose records have changed, while the inherited
 * read still drives the whole and reaches these overrides through virtual calls. Effects now start
 * with two flag bytes, both of which must be read before any data that they announce. The version
 * 5 reader builds on this class in turn and shares readLyrics, readLongChord and
 * readEffectRecords.
 */
#include "scoreio/formats/guitarpro/gp4reader.h"

namespace scoreio {
namespace {

constexpr int LyricsLines = 5;
constexpr int ChordNameSize = 21;

enum BeatEffectFlag2 : uint8_t { HasPickStroke = 0x02, HasWhammy = 0x04 };

std::string_view tremoloPickingOf(int code) {
    // Any code other than 1 and 2, including 0, ends up as 32nd.
    if (code == 1) return "8th";
    return code == 2 ? "16th" : "32nd";
}

} // namespace

void GP4Reader::readHeader() {
    readInfo();
    if (data->readBool()) tripletFeel = SwungEighths;
    readLyrics();
    tempo = data->readInt();
    key = data->readInt();
    data->skip(1); // Octave.
    readChannels();
}

void GP4Reader::readLyrics() {
    const int track = sum(data->readInt(), -1);
    for (int line = 0; line < LyricsLines; ++line) {
        const int bar = sum(data->readInt(), -1);
        // All five lines are stored even when they are empty, so the text is read first and judged
        // afterwards.
        const std::string text = readStringInteger();
        if (!text.empty()) addLyrics(text, track, bar);
    }
}

void GP4Reader::readLongChord(Chord& chord, int strings) {
    data->skip(16);
    chord.name = readStringByte(ChordNameSize);
    data->skip(4);
    // The fret is stored counting from 1, so a diagram at fret 5 passes on 4.
    readDiagram(chord, strings, sum(data->readInt(), -1));
    data->skip(32);
}

void GP4Reader::readDiagram(Chord& chord, int strings, int baseFret) {
    chord.frets = readChordFrets(StringSlots, strings, baseFret);
}

void GP4Reader::readBeatEffects(Beat& beat) {
    const uint8_t flags = data->readUByte();
    const uint8_t flags2 = data->readUByte();
    if (flags & FadesIn) beat.addModifier("volume", "in");
    if (flags & HasWideVibrato) beat.addEffect("vibrato");
    // From here on the branches read data, so they follow the order of the file and not that of
    // the flag bits.
    if (flags & HasSlap) addSlapTechnique(beat, data->readUByte());
    if (flags2 & HasWhammy) readTremolo(beat);
    if (flags & HasBrush) readBrush(beat);
    if (flags2 & HasPickStroke) beat.addModifier("pick", getPickSubType(data->readByte()));
}

void GP4Reader::readTremolo(Beat& beat) {
    // Shape and amount go into locals because C++ does not fix the order in which arguments are
    // evaluated, and each read moves the position. The amount is in hundredths: 150 becomes 1.5.
    const std::string_view shape = getTremoloSubType(data->readByte());
    const double amount = data->readInt() * 0.01;
    beat.addWhammy(shape, amount, readPitchAlt());
}

void GP4Reader::readMixChange(Beat& beat) {
    GP3Reader::readMixChange(beat);
    data->skip(1); // Which changes apply to all tracks.
}

void GP4Reader::addAccents(Beat& beat, int note, uint8_t flags) {
    if (flags & IsAccented) beat.addModifierToNote(note, "accent");
}

void GP4Reader::readNoteEffects(Beat& beat, int track, int note) {
    const uint8_t flags = data->readUByte();
    const uint8_t flags2 = data->readUByte();
    // This link is added before the slide that readEffectRecords may add, and the later link is
    // the one kept, so a slide wins here.
    if (flags & IsHopo) beat.addLinkToNote(note, "hopo");
    if (flags2 & HasNoteVibrato) beat.addEffectToNote(note, "vibrato");
    if (flags2 & IsPalmMuted) beat.addEffectToNote(note, "palmMute");
    if (flags2 & IsStaccato) beat.addModifierToNote(note, "staccato");
    if (flags & LetsRing) beat.addEffectToNote(note, "letRing");
    readEffectRecords(beat, track, note, flags, flags2);
}

void GP4Reader::readEffectRecords(Beat& beat, int track, int note, uint8_t flags, uint8_t flags2) {
    if (flags & HasBend) readBend(beat, note);
    if (flags & HasGrace) readGrace(beat, track, note);
    if (flags2 & HasTremoloPicking)
        beat.addModifierToNote(note, "tremolo", tremoloPickingOf(data->readUByte()));
    if (flags2 & HasSlide) readSlide(beat, note);
    if (flags2 & HasHarmonic) readHarmonic(beat, note);
    // Trills are not imported, but their bytes must be passed.
    if (flags2 & HasTrill) data->skip(2);
}

void GP4Reader::readSlide(Beat& beat, int note) {
    // The code is signed: negative values slide into the note, 1 and 2 lead to the next one, 3 and
    // 4 leave it.
    switch (data->readByte()) {
    case -2: beat.addModifierToNote(note, "slide", "inDn"); break;
    case -1: beat.addModifierToNote(note, "slide", "inUp"); break;
    case 1:
    case 2: beat.addLinkToNote(note, "slide"); break;
    case 3: beat.addModifierToNote(note, "slide", "outDn"); break;
    case 4: beat.addModifierToNote(note, "slide", "outUp"); break;
    default: break;
    }
}

void GP4Reader::readHarmonic(Beat& beat, int note) {
    beat.addEffectToNote(note, "harmonics", data->readByte() == 1 ? "natural" : "artificial");
}

} // namespace scoreio
