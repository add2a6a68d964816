// GPXReader: the tracks of Guitar Pro 6, and what those of Guitar Pro 7 have in common with them.

#include "scoreio/formats/gpif/gpxreader.h"

#include <cmath>

#include "scoreio/formats/names.h"
#include "scoreio/formats/xml.h"
#include "utils/numbers.h"
#include "utils/textutils.h"

namespace scoreio {
namespace {

// Keyed by the track's instrument reference. A reference that is not listed leaves the drum track
// with a default DrumMap.
constexpr Named<DrumMap> DrumKits[] = {{"drmkt", DRMKT_MAPPING}, {"conbon", CONBON_MAPPING}};

// There are no more keys than this.
constexpr size_t MaxStrings = 128;

// Places in the parameter list of a channel strip.
constexpr size_t PanParameter = 11;
constexpr size_t VolumeParameter = 12;

// Rounds while still in double and narrows last: 0.123456 becomes 1234.56, then 1235, then 0.1235.
float toFourDecimals(double value) {
    constexpr double Scale = 10000;
    return static_cast<float>(std::round(value * Scale) / Scale);
}

void readMixer(const pugi::xml_node& track, MixerItem& item) {
    const auto parameters =
        utils::splitFloat(readStringProperty(track, "RSE/ChannelStrip/Parameters", ""), ' ');
    // Volume has the higher of the two places, so this one test covers both reads. A shorter or
    // absent list leaves the mixer item as it was.
    if (parameters.size() <= VolumeParameter) return;
    // Maps 0..1 to -1..1: a stored 0.5 gives 0 (centre) and 0.75 gives 0.5.
    item.pan = toFourDecimals(2.0 * parameters[PanParameter] - 1);
    item.volume = toFourDecimals(parameters[VolumeParameter]);
}

} // namespace

// Gathers what version 6 states about a track into an Instrument and leaves the changes to the
// score to addInstrument.
void GPXReader::readTrack(const pugi::xml_node& track, int index) {
    const auto ref = textOf(track.child("Instrument").attribute("ref"));
    const auto midi = track.child("GeneralMidi");
    const gpif::Element element(track);

    Instrument instrument;
    instrument.isDrum = textOf(midi.attribute("table")) == "Percussion";
    instrument.transpose = readIntProperty(track, "PartSounding/TranspositionPitch", 0);
    instrument.program = intOf(midi.child("Program"));
    instrument.capo = element.property("CapoFret");
    instrument.diagramCollection = element.property("DiagramCollection");
    if (instrument.isDrum) instrument.drumMap = lookUp(DrumKits, ref).value_or(DrumMap());

    // A reference whose part after the dash is "gs" means two staves, the second with a bass clef.
    // Such a track has no string tuning, and neither does a drum track.
    const bool isGrandStaff = utils::postfixOf(ref, '-') == "gs";
    const auto tuning = instrument.isDrum || isGrandStaff ? std::vector<int>() : readTuning(track);
    instrument.staves.emplace_back(0, tuning);
    if (isGrandStaff) instrument.staves.emplace_back(1, tuning, std::vector{Clef("bass", 0)});
    // This reference also gives two staves, but both share the tuning that was read.
    if (ref == "2Mrcs") instrument.staves.emplace_back(1, tuning);
    addInstrument(track, index, std::move(instrument));
}

std::vector<int> GPXReader::readTuning(const pugi::xml_node& owner) {
    auto tuning = intsOf(gpif::Element(owner).property("Tuning").child("Pitches"));
    requireReadable(tuning.size() <= MaxStrings);
    return tuning;
}

// Must be called once per track and in track order, since it appends to trackTables, where the
// beats later look up their track by its place.
void GPXReader::addInstrument(const pugi::xml_node& track, int index, Instrument instrument) {
    // Two staves are never shown as tablature.
    const auto type =
        trackTypeOf(instrument.staves.size() == 1 ? instrument.staves.front() : Stave(), instrument.isDrum);
    auto& added =
        addTrack(textOf(track.child("Name")), type, std::move(instrument.staves), instrument.transpose);
    added.capo = intOf(instrument.capo.child("Fret"));
    // Presets count from 1, so program 24 becomes 25. Adding 1.0 makes the sum a double, which
    // keeps the largest int from overflowing before it is truncated.
    added.midiPreset = instrument.isDrum ? 1 : utils::truncateTo<int>(instrument.program + 1.0);
    readMixer(track, score->getMixerForTrack(added.id));

    trackTables.push_back({gpif::readDiagrams(instrument.diagramCollection), instrument.drumMap,
                           std::move(instrument.articulationKeys)});
    readLyrics(track.child("Lyrics"), index);
}

void GPXReader::readLyrics(const pugi::xml_node& lyrics, int track) {
    for (const auto& line : lyrics) {
        const auto text = textOf(line.child("Text"));
        // Each character may end a syllable.
        kept.spend(text.size() * sizeof(std::string));
        // The offset is read for each line on its own, and a line without text adds nothing.
        if (!text.empty()) addLyrics(text, track, intOf(line.child("Offset")));
    }
}

} // namespace scoreio
