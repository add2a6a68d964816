#include "scoreio/formats/gpif/gpreader.h"

#include <memory>

#include <minizip/unzip.h>

#include "scoreio/formats/xml.h"
#include "utils/numbers.h"

namespace scoreio {
namespace {

constexpr const char* DocumentName = "Content/score.gpif";
constexpr int CaseSensitive = 1;
constexpr int SemitonesPerOctave = 12;
constexpr size_t MaxStaves = 64;

struct ArchiveCloser {
    void operator()(unzFile archive) const { unzClose(archive); }
};

void check(int status) {
    requireReadable(status == UNZ_OK);
}

// A drum note names its sound by its place in this list, which runs through all pieces of the kit.
std::vector<std::optional<int>> readArticulationKeys(const pugi::xml_node& instrumentSet) {
    std::vector<std::optional<int>> keys;
    for (const auto& piece : instrumentSet.child("Elements").children("Element")) {
        for (const auto& articulation : piece.child("Articulations").children("Articulation")) {
            const auto key = articulation.child("OutputMidiNumber");
            keys.push_back(key ? std::optional(intOf(key)) : std::nullopt);
        }
    }
    return keys;
}

} // namespace

void GPReader::read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) {
    score = &target;
    mode = readMode;
    auto text = readArchive(path);
    readDocument(text, worker);
}

std::string GPReader::readArchive(const std::string& path) {
    const std::unique_ptr<void, ArchiveCloser> archive(unzOpen64(path.c_str()));
    requireReadable(archive != nullptr);
    check(unzLocateFile(archive.get(), DocumentName, CaseSensitive));

    unz_file_info64 entry{};
    check(unzGetCurrentFileInfo64(archive.get(), &entry, nullptr, 0, nullptr, 0, nullptr, 0));
    requireReadable(entry.uncompressed_size <= MaxDocumentSize);

    std::string text(entry.uncompressed_size, '\0');
    check(unzOpenCurrentFile(archive.get()));
    requireReadable(unzReadCurrentFile(archive.get(), text.data(), text.size()) == std::ssize(text));
    // Closing the entry compares its checksum.
    check(unzCloseCurrentFile(archive.get()));
    return text;
}

void GPReader::readTrack(const pugi::xml_node& track, int index) {
    const auto instrumentSet = track.child("InstrumentSet");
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
        instrument.staves.emplace_back(id++, instrument.isDrum ? std::vector<int>() : readTuning(staff));
        const gpif::Element element(staff);
        if (!instrument.capo) instrument.capo = element.property("CapoFret");
        if (!instrument.diagramCollection)
            instrument.diagramCollection = element.property("DiagramCollection");
    }
    addInstrument(track, index, std::move(instrument));
}

} // namespace scoreio
