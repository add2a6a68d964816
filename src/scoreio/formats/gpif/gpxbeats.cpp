// GPXReader: beats with their rhythms and chords, and the pitches of their notes.

#include "scoreio/formats/gpif/gpxreader.h"

#include <algorithm>
#include <span>
#include <utility>

#include "scoreio/formats/gpif/techniques.h"
#include "scoreio/formats/names.h"
#include "scoreio/formats/xml.h"
#include "utils/numbers.h"

namespace scoreio {
namespace {

constexpr Named<int> durationValues[] = {{"Whole", 1},  {"Half", 2},    {"Quarter", 4},
                                         {"Eighth", 8}, {"16th", 16},   {"32nd", 32},
                                         {"64th", 64},  {"128th", 128}, {"256th", 256}};

// A beat whose rhythm has no known note value should still be heard.
constexpr int FallbackNoteValue = 4;

constexpr int ArpeggioDownStroke = 3;
constexpr int ArpeggioUpStroke = 4;

// Changes ASCII letters only, whatever the locale, and leaves the bytes of other characters alone.
std::string toLowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    return text;
}

// Gives nothing if the track has no list, the note names no articulation, the index is out of
// range or the entry has no key. The caller then keeps the key that it worked out itself.
std::optional<int> articulationKey(const gpif::Element& note, const std::vector<std::optional<int>>& keys) {
    if (keys.empty() || !note.has("InstrumentArticulation")) return std::nullopt;
    const int index = intOf(note.child("InstrumentArticulation"));
    return index >= 0 && index < std::ssize(keys) ? keys[index] : std::nullopt;
}

void readMarks(const gpif::Element& element, Note& note) {
    note.acc = element.textProperty("TransposedPitch", "Pitch/Accidental");
    // The fingers are set only if they are given, because parsing an empty name would give 0, the
    // number of the thumb.
    if (element.has("LeftFingering")) note.lf = gpif::parseFingering(element.text("LeftFingering"));
    if (element.has("RightFingering")) note.rf = gpif::parseFingering(element.text("RightFingering"));
    note.ghost = element.has("AntiAccent");
}

// The bytes of the beat with its lists and its chord diagram. Notes are left out because readNote
// has already charged for them, and counting them here would charge twice.
size_t sizeWithoutNotes(const Beat& beat) {
    const auto bytesOf = [](const auto&... lists) { return (std::span(lists).size_bytes() + ...); };
    const size_t diagram =
        beat.chord ? sizeof(Chord) + bytesOf(beat.chord->name, beat.chord->frets) : size_t{0};
    return sizeof(Beat) + bytesOf(beat.modifiers, beat.effects, beat.links, beat.dynamics, beat.words) +
           diagram;
}

} // namespace

// Fills the rhythms by id and lets each one, used or not, take part in the resolution. It has to
// run before any beat is read, or readBeat would find no rhythm and fall back to quarter notes.
void GPXReader::readResolution() {
    rhythms.resize(rhythmNodes.size());
    for (int id = 0; auto& rhythm : rhythms) {
        const auto node = rhythmNodes.visit(id++, visited);
        const auto tuplet = node.child("PrimaryTuplet");
        rhythm.noteValue = lookUp(durationValues, textOf(node.child("NoteValue"))).value_or(0);
        rhythm.dots = intOf(node.child("AugmentationDot").attribute("count"));
        rhythm.tuplet = {intOf(tuplet.attribute("num")), intOf(tuplet.attribute("den"))};
        updateResolution(rhythm.noteValue, rhythm.dots, rhythm.tuplet.total);
    }
}

void GPXReader::readBeat(const pugi::xml_node& node, const StaffBar& place, int voice) {
    const gpif::Element element(node);
    const int rhythmId = intOf(element.child("Rhythm").attribute("ref"));
    // A reference outside the table gives a default rhythm, not an error.
    const auto rhythm = rhythmId >= 0 && rhythmId < std::ssize(rhythms) ? rhythms[rhythmId] : Rhythm();

    Beat beat;
    beat.noteValue = rhythm.noteValue > 0 ? rhythm.noteValue : FallbackNoteValue;
    beat.dots = rhythm.dots;
    beat.tuplet = rhythm.tuplet;
    if (element.has("Notes")) {
        beat.type = element.has("GraceNotes") ? "grace" : "chord";
        const auto ids = intsOf(element.child("Notes"));
        // Checked before space is reserved, so a long list of ids cannot claim the memory first.
        requireReadable(ids.size() <= MaxNotesOfBeat);
        beat.notes.reserve(ids.size());
        for (const int id : ids) readNote(noteNodes.visit(id, visited), place, beat);
        if (element.has("Arpeggio"))
            beat.stroke = element.text("Arpeggio") == "Down" ? ArpeggioDownStroke : ArpeggioUpStroke;
    } else {
        beat.type = "rest";
    }

    if (element.has("Chord")) readChord(element.text("Chord"), place.track, beat);
    beat.dynamics = toLowerCase(element.text("Dynamic"));
    beat.words = element.text("FreeText");
    // The notes have added their own modifiers by now, so those of the beat itself come after
    // them.
    gpif::readBeatModifiers(element, beat);
    gpif::readBeatEffects(element, beat);
    // Measured once everything is filled in, and before the beat is moved away.
    kept.spend(sizeWithoutNotes(beat));
    addBeat(std::move(beat), place.track, place.masterBar, place.staff, voice);
}

void GPXReader::readChord(const std::string& id, int track, Beat& target) {
    const auto& diagrams = trackTables[track].diagrams;
    const auto found = diagrams.find(id);
    // Each beat gets its own copy of the diagram, which is why sizeWithoutNotes counts it. An
    // unknown id leaves the beat without a chord.
    if (found != diagrams.end()) target.chord = found->second;
}

void GPXReader::readNote(const pugi::xml_node& node, const StaffBar& place, Beat& target) {
    const gpif::Element element(node);
    const auto& tables = trackTables[place.track];
    // A note gives its pitch by string and fret, by kit piece or by octave and step, tried in that
    // order. -1 marks what is absent.
    const int string = element.intProperty("String", "String").value_or(-1);
    const int kitPiece = element.intProperty("Element", "Element").value_or(-1);
    const int step = element.intProperty("Tone", "Step").value_or(-1);

    Note note;
    if (string >= 0) {
        const double openString = score->getTuningAtString(place.track, place.staff, string);
        note.str = string;
        note.fret = element.intProperty("Fret", "Fret").value_or(0);
        // An open string of 40 with capo 2 and fret 3 gives key 45. The sum is made in double, so
        // extreme numbers from the file cannot overflow.
        note.key = utils::truncateTo<int>(openString + score->getCapoAtTrack(place.track) + note.fret);
        note.dead = element.hasProperty("Muted");
    } else if (kitPiece >= 0) {
        note.key =
            drumKey(tables.drumMap, kitPiece, element.intProperty("Variation", "Variation").value_or(-1));
    } else {
        const double octave = element.intProperty("Octave", "Number").value_or(-1);
        // Octave 5 and step 4 give 4 + 12 * 5 = 64. A missing step counts as 0.
        note.key = utils::truncateTo<int>(std::max(step, 0) + SemitonesPerOctave * octave);
    }
    // The string and fret of a Guitar Pro 7 drum note are only what the user typed.
    note.key = articulationKey(element, tables.articulationKeys).value_or(note.key);
    readMarks(element, note);
    // The size of acc has to be taken before the note is moved into the beat.
    kept.spend(sizeof(Note) + note.acc.size());
    // What is read below is tied to its note by this index, so the note has to be added first.
    const int index = target.addNote(std::move(note));

    // A note given by its kit piece alone has no string or tone to bend or slide, so its
    // modifiers, effects and links are not read.
    const bool isUnpitched = string < 0 && kitPiece >= 0 && step < 0;
    if (isUnpitched) return;
    gpif::readNoteModifiers(element, index, target);
    gpif::readNoteEffects(element, index, target);
    gpif::readLinks(element, index, target);
}

} // namespace scoreio
