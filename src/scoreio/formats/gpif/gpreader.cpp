/*
 * Unpacks the GPIF document from the zip archive, with a limit on its size, and passes the text to
 * the inherited readDocument. The track override collects a track's sound, tunings, capo and
 * diagrams in an Instrument and hands that to addInstrument.
 */
#include "scoreio/formats/gpif/gpreader.h"

#include "scoreio/formats/gpif/zipentry.h"
#include "scoreio/formats/xml.h"
#include "utils/numbers.h"

namespace scoreio {
namespace {

constexpr const char* DocumentName = "Content/score.gpif";
constexpr size_t MaxStaves = 64;

// A drum note names its sound by its place in this list, which runs through all pieces of the kit.
std::vector<std::optional<int>> readArticulationKeys(const pugi::xml_node& instrumentSet) {
    std::vector<std::optional<int>> keys;
    for (const auto& piece : instrumentSet.child("Elements").children("Element")) {
        for (const auto& articulation : piece.child("Articulations").children("Articulation")) {
            const auto key = articulation.child("OutputMidiNumber");
            // An articulation without a key still takes its place. If it were left out, every
            // later index in the list would point to the wrong sound.
            keys.push_back(key ? std::optional(intOf(key)) : std::nullopt);
        }
    }
    return keys;
}

} // namespace

void GPReader::read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) {
    // The inherited methods write through score, so it has to be set before the document is read.
    score = &target;
    mode = readMode;
    auto text = readArchive(path);
    readDocument(text, worker);
}

std::string GPReader::readArchive(const std::string& path) {
    return gpif::readZipEntry(path, DocumentName, MaxGuitarProDocumentSize);
}

void GPReader::readTrack(const pugi::xml_node& track, int index) {
    const auto instrumentSet = track.child("InstrumentSet");
    // A double keeps the product below from overflowing. Octave -1 with chromatic 2 gives -10
    // semitones.
    const double octaves = readIntProperty(track, "Transpose/Octave", 0);

    Instrument instrument;
    instrument.isDrum = textOf(instrumentSet.child("Type")) == "drumKit";
    instrument.transpose = utils::truncateTo<int>(octaves * SemitonesPerOctave +
                                                  readIntProperty(track, "Transpose/Chromatic", 0));
    instrument.program = intOf(track.child("Sounds").child("Sound").child("MIDI").child("Program"));
    if (instrument.isDrum) instrument.articulationKeys = readArticulationKeys(instrumentSet);

    const auto listed = track.child("Staves").children("Staff");
    std::vector<pugi::xml_node> staves(listed.begin(), listed.end());
    requireReadable(staves.size() <= MaxStaves);
    // A track without staves is its own staff, as in Guitar Pro 6.
    if (staves.empty()) staves.push_back(track);
    for (int id = 0; const auto& staff : staves) {
        // Drum staves get no tuning, since there are no open strings to add a fret to.
        instrument.staves.emplace_back(id++, instrument.isDrum ? std::vector<int>() : readTuning(staff));
        const gpif::Element element(staff);
        // The first staff that has a capo or a diagram collection supplies it for the whole track;
        // those of later staves are ignored.
        if (!instrument.capo) instrument.capo = element.property("CapoFret");
        if (!instrument.diagramCollection)
            instrument.diagramCollection = element.property("DiagramCollection");
    }
    addInstrument(track, index, std::move(instrument));
}

} // namespace scoreio
