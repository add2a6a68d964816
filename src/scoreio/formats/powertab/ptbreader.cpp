/*
 * Reads a Power Tab file into a score: the song or lesson details, then two blocks of instruments
 * with the same layout, the second of which goes to the bass score. The data is read strictly
 * forward, so each reader must also consume the fields it has no use for. Within a block the
 * placement lists come first and are indexed, because the beats of the sections look up their
 * guitar there. Afterwards the guitars that played become tracks and the tempo markers are applied
 * to the bars. `score` tells which score is being filled, and clearVectors must run between the
 * two blocks.
 */
#include "scoreio/formats/powertab/ptbreader.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "scoreio/errors.h"

namespace scoreio {
namespace {

enum class FileType : uint8_t { Song, Lesson };
enum class Release : uint8_t { Audio, Video, Bootleg };
enum TempoFlag : uint8_t { SwingsEighths = 0x01, SwingsSixteenths = 0x02 };

constexpr int AuthorKnown = 0;
// Volume and pan are stored as bytes. A volume of 96 becomes 0.75; a pan of 0 becomes -1, 64
// becomes 0 and 96 becomes 0.5.
constexpr float FullVolume = 128;
constexpr float CenterPan = 64;
constexpr int EndingMaskShift = 16;

// 1 for the lowest bit; 0 for a mask that is empty or negative.
int highestBit(int mask) {
    // A mask of 6 has bits 2 and 3 set, counted from 1, and gives 3.
    return mask > 0 ? static_cast<int>(std::bit_width(static_cast<unsigned>(mask))) : 0;
}

void unifyResolutions(Score& first, Score& second) {
    const auto resolution = raiseToMultiple(first.resolution, second.resolution);
    first.setResolution(resolution);
    second.setResolution(resolution);
}

void mergeBassScore(Score& target, Score& bass) {
    // The bars of the bass score are used only if the target has none; otherwise just its tracks
    // are taken over.
    if (target.bars.empty()) {
        target.bars = std::move(bass.bars);
        target.expand();
    }
    for (size_t index = 0; index < bass.tracks.size(); ++index) {
        auto& track = bass.tracks[index];
        // The id is taken before the track is added, so it continues the numbering of the target.
        track.id = target.getTrackCount();
        // The chords and lyrics tracks of the bass score stay behind.
        track.layout.chordsRef = track.layout.lyricsRef = -1;
        target.tracks.push_back(std::move(track));
        // Tracks and mixer entries share their index, so both lists must grow together.
        target.mixer.tracks.push_back(bass.mixer.tracks[index]);
    }
}

} // namespace

void PTBReader::read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) {
    PTBReaderBase::read(path, target, readMode, worker);
    if (!checkVersion(versions)) throw ScoreIOErr::Version;
    readInfo();
    readInstruments();
    postProcessScore();

    // Both blocks number their guitars from 0. Without this, the second block's beats would find
    // the guitars, placements and bends of the first.
    clearVectors();
    score = &bassScore;
    readInstruments();
    postProcessScore();
    score = &target;

    if (bassScore.tracks.empty()) return;
    // The merged score has one resolution, so both must agree on it before any track moves.
    if (mode == ScoreReadMode::Full) unifyResolutions(target, bassScore);
    mergeBassScore(target, bassScore);
    // Each score kept to the workspace file alone; together they must too.
    if (mode == ScoreReadMode::Full) requireSavable();
}

void PTBReader::readInfo() {
    score->info = {};
    // Any other value leaves the details blank, and reading goes on with the instruments.
    const auto type = static_cast<FileType>(data->readUByte());
    if (type == FileType::Song) readSongInfo();
    if (type == FileType::Lesson) readLessonInfo();
}

void PTBReader::readSongInfo() {
    auto& info = score->info;
    data->skip(1); // The kind of content.
    info.title = readStringByte();
    info.artist = readStringByte();
    // Each kind of release is followed by different fields, so a wrong skip here would shift
    // everything after it.
    switch (static_cast<Release>(data->readUByte())) {
    case Release::Audio:
        data->skip(1); // Single, album, ...
        info.album = readStringByte();
        data->skip(3); // The year, and whether it is live.
        break;
    case Release::Video:
        info.album = readStringByte();
        data->skip(1); // Whether it is live.
        break;
    case Release::Bootleg:
        info.album = readStringByte();
        data->skip(6); // The date.
        break;
    }
    // The two names are in the file only if this byte is 0.
    if (data->readUByte() == AuthorKnown) {
        info.musicBy = readStringByte();
        info.lyricsBy = readStringByte();
    }
    readStringByte(); // The arranger.
    info.transcribedBy = readStringByte();
    readStringByte(); // Who transcribed the bass.
    info.copyright = readStringByte();
    readStringByte(); // The lyrics.
    readStringByte(); // Remarks on the guitar score.
    readStringByte(); // Remarks on the bass score.
}

void PTBReader::readLessonInfo() {
    auto& info = score->info;
    info.title = readStringByte();
    info.album = readStringByte();
    data->skip(3); // Style and level.
    info.artist = readStringByte();
    readStringByte(); // Remarks.
    info.copyright = readStringByte();
}

void PTBReader::readInstruments() {
    readArray([&] { readTrack(); });
    readArray([&] { readChordDiagram(); });
    readArray([&] { readFloatingText(); });
    readArray([&] { readGuitarIn(); });
    readArray([&] { readTempoMarker(); });
    readArray([&] { readDynamic(); });
    readArray([&] { readSectionSymbol(); });
    // Must come after the lists above and before the sections, whose beats already ask which
    // guitar plays.
    indexPlacements();
    int section = 0;
    // Sections are numbered in the order they are read; the `section` field of the placement
    // records refers to this number.
    readArray([&] { readSection(section++); });
    // Only now is it known which guitars have notes.
    addPlayingGuitars();
    applyTempoMarkers();
}

void PTBReader::clearVectors() {
    reset();
    tracks.clear();
    guitarIns.clear();
    tempoMarkers.clear();
    sectionSymbols.clear();
    bendValues.clear();
    staffGuitars.clear();
}

// The record number is the index in its list, which lets a look-up result be used directly on that
// list. Tempo markers and endings apply to all staves, so they use 0 as the staff.
void PTBReader::indexPlacements() {
    guitarInIndex.clear();
    tempoIndex.clear();
    endingIndex.clear();
    for (int record = 0; const auto& in : guitarIns)
        guitarInIndex.add({in.section, in.staff}, in.position, record++);
    for (int record = 0; const auto& marker : tempoMarkers)
        tempoIndex.add({marker.section, 0}, marker.position, record++);
    for (int record = 0; const auto& ending : sectionSymbols)
        endingIndex.add({ending.section, 0}, ending.position, record++);
    guitarInIndex.sort();
    tempoIndex.sort();
    endingIndex.sort();
}

void PTBReader::readTrack() {
    auto& guitar = tracks.emplace_back();
    data->skip(1); // Its number.
    guitar.name = readStringByte();
    // The file counts presets from 0, the score from 1.
    guitar.midiPreset = data->readByte() + 1;
    guitar.volume = data->readByte() / FullVolume;
    guitar.pan = (data->readByte() - CenterPan) / CenterPan;
    data->skip(4); // Effect levels.
    guitar.capo = data->readByte();
    readStringByte(); // The name of the tuning.
    data->skip(1);
    for (int count = data->readByte(); count > 0; --count) guitar.tuning.push_back(data->readByte());
    // The file lists the highest string first.
    std::ranges::reverse(guitar.tuning);
}

void PTBReader::readChordDiagram() {
    // Diagrams are not kept. The fixed part is followed by a count and one byte per string, and a
    // negative count skips nothing.
    data->skip(7); // The chord's name and top fret.
    data->skip(std::max<int>(data->readByte(), 0));
}

void PTBReader::readFloatingText() {
    readStringByte();
    data->skip(17); // Its frame and alignment.
    readFontSetting();
}

void PTBReader::readFontSetting() {
    readStringByte();
    data->skip(15); // Size, weight, style and color.
}

void PTBReader::readGuitarIn() {
    // Values in braces are evaluated from left to right, so the order of the fields here is the
    // order of the reads.
    GuitarIn entry{.section = data->readShort(), .staff = data->readByte(), .position = readPosition()};
    data->skip(1); // The guitars of the rhythm slashes.
    entry.guitarMask = data->readByte();
    // An empty mask takes over the guitars of the record before it in the list, whatever its
    // staff.
    if (entry.guitarMask == 0 && !guitarIns.empty()) entry.guitarMask = guitarIns.back().guitarMask;
    guitarIns.push_back(entry);
}

void PTBReader::readTempoMarker() {
    TempoMarker marker{.section = data->readShort(), .position = readPosition(), .bpm = data->readShort()};
    if (marker.bpm <= 0) marker.bpm = static_cast<int>(DefaultTempo);
    const int flags = data->readShort();
    // If both flags are set, the eighths win.
    if (flags & (SwingsEighths | SwingsSixteenths)) marker.tripletFeel = flags & SwingsEighths ? 8 : 16;
    readStringByte(); // Its description.
    tempoMarkers.push_back(marker);
}

void PTBReader::readDynamic() {
    data->skip(6);
}

void PTBReader::readSectionSymbol() {
    // The endings are the upper 16 bits: 0x00020000 becomes 2, whose highest bit makes it the
    // second ending.
    sectionSymbols.push_back({.section = data->readShort(),
                              .position = readPosition(),
                              .endingMask = data->readInt() >> EndingMaskShift});
}

// A tightly spaced line has more than 127 positions, so the byte has no sign.
int PTBReader::readPosition() {
    return data->readUByte();
}

// Not a pure look-up: the mask found is remembered for the staff and stays in force in later
// sections until a new record comes. Beats must therefore ask in the order of the piece. A mask of
// 6 gives guitar 2, counted from 0; no guitar gives -1.
int PTBReader::trackIndexAt(int staff, int section, int position) {
    const int entry = guitarInIndex.lastAtOrBefore({section, staff}, position);
    int& mask = staffGuitars[staff];
    if (entry != PositionIndex::None) mask = guitarIns[entry].guitarMask;
    return highestBit(mask) - 1;
}

// Looks within the section only and gives null if no marker stands at or before the position. The
// pointer leads into `tempoMarkers`.
const PTBReader::TempoMarker* PTBReader::ptbTempoAt(int section, int position) const {
    const int marker = tempoIndex.lastAtOrBefore({section, 0}, position);
    return marker == PositionIndex::None ? nullptr : &tempoMarkers[marker];
}

int PTBReader::repeatAltAt(int section, int position) const {
    // An ending counts only at its exact position, unlike a tempo, which stays in force. 0 means
    // that there is none.
    const int ending = endingIndex.lastAt({section, 0}, position);
    return ending == PositionIndex::None ? 0 : highestBit(sectionSymbols[ending].endingMask);
}

void PTBReader::addPlayingGuitars() {
    std::vector<int> trackOfGuitar;
    for (const auto& guitar : tracks) {
        // With three guitars of which the second is silent, an empty score gives 0, 1, 1. The
        // entry of the silent one is never used, since its beats are removed below.
        trackOfGuitar.push_back(score->getTrackCount());
        if (!guitar.hasBeats) continue;
        auto& track = addTrack(guitar.name, guitar.tuning, false);
        track.midiPreset = guitar.midiPreset;
        track.capo = guitar.capo;
        auto& item = score->getMixerForTrack(track.id);
        item.volume = guitar.volume;
        item.pan = guitar.pan;
    }
    // Must run before the line below, after which `trackIndex` means a track of the score and no
    // longer a guitar of the file.
    std::erase_if(beats, [&](const Beat& beat) { return !tracks[beat.trackIndex].hasBeats; });
    for (auto& beat : beats) beat.trackIndex = trackOfGuitar[beat.trackIndex];
}

void PTBReader::applyTempoMarkers() {
    if (tempoMarkers.empty()) return;
    // The piece starts with the first marker of the list, wherever it stands.
    tempo = tempoMarkers.front().bpm;
    tripletFeel = tempoMarkers.front().tripletFeel;
    for (auto& bar : bars) {
        // A bar with no marker before it in its own section keeps the tempo and feel it has.
        if (const auto* marker = ptbTempoAt(bar.sectionIndex, bar.sectionPos)) {
            bar.bpm = static_cast<float>(marker->bpm);
            bar.tripletFeel = marker->tripletFeel;
        }
    }
}

} // namespace scoreio
