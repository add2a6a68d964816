#include "scoreio/formats/vld/reader.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <malloc.h>
#include <zlib.h>

#include "scoreio/formats/vld/format.h"
#include "scoreio/formats/vld/writer.h"
#include "utils/files.h"
#include "utils/jsonvalue.h"
#include "utils/log.h"

namespace scoreio {
namespace {

// Real songs take a few hundred kilobytes of text; giving memory back costs the next call its page faults.
constexpr size_t ReturnFreedAbove = size_t{4} << 20;

constexpr size_t InflateStep = 1 << 16;

[[noreturn]] void fail(const char* action, const std::string& path) {
    logger::error << "Failed to " << action << " vld file at " << path << "\n";
    throw ScoreIOErr::Read;
}

// The length that the file states only limits the text; memory is taken as the stream delivers it, and the
// text is measured as it comes, so that one which passes a limit is refused at that point.
std::optional<std::string> inflateText(std::span<const uint8_t> compressed, uint64_t limit,
                                       utils::JSONMeasure& measure) {
    z_stream stream{};
    if (compressed.size() > compressBound(MaxWorkspaceText) || inflateInit(&stream) != Z_OK)
        return std::nullopt;
    const std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&stream, inflateEnd);
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = compressed.size();

    std::string text;
    int status = Z_OK;
    while (status == Z_OK && stream.total_out <= limit && fitsWorkspaceShape(measure.shape())) {
        const size_t start = stream.total_out;
        text.resize(start + InflateStep);
        stream.next_out = reinterpret_cast<Bytef*>(text.data() + start);
        stream.avail_out = InflateStep;
        status = inflate(&stream, Z_NO_FLUSH);
        measure.add(std::string_view(text).substr(start, stream.total_out - start));
    }
    if (status != Z_STREAM_END || stream.total_out > limit) return std::nullopt;
    text.resize(stream.total_out);
    return text;
}

std::string readText(const std::string& path) {
    if (!utils::fileExists(path)) fail("open", path);
    utils::ByteArray file;
    uint64_t length = 0;
    try {
        file.initWithFile(path);
        file.skip(WorkspaceMagic.size());
        length = file.readUInt();
        length |= uint64_t{file.readUInt()} << 32;
    } catch (const std::exception&) {
        throw ScoreIOErr::Read;
    }
    logger::verbose << "Read " << file.bytesAvailable() << " bytes."
                    << "\n";

    utils::JSONMeasure measure;
    auto text =
        inflateText(file.bytes().subspan(WorkspaceHeaderSize), std::min(length, MaxWorkspaceText), measure);
    if (!fitsWorkspaceShape(measure.shape())) fail("parse JSON contents of", path);
    if (!text) fail("uncompress", path);
    logger::verbose << "Decompressed " << text->size() << " bytes."
                    << "\n";
    return std::move(*text);
}

// The event writer and the bar lookups find a pattern's beats by position, as the other readers leave them.
void orderBeats(Score& score) {
    for (Track& track : score.tracks) {
        for (Pattern& pattern : track.patterns) {
            if (!std::ranges::is_sorted(pattern.beats, {}, &Beat::posTicks))
                std::ranges::stable_sort(pattern.beats, {}, &Beat::posTicks);
        }
    }
}

// No reader lays two placements of one track over each other, so a file that does is damaged.
template <class Placements>
void requireApart(Placements placements) {
    std::ranges::sort(placements, {}, &Placement::posTicks);
    for (size_t i = 1; i < placements.size(); ++i) {
        const Placement& before = placements[i - 1];
        const int64_t end = limitTicks(before.posTicks) + std::max<int64_t>(0, limitTicks(before.durTicks));
        requireReadable(end <= limitTicks(placements[i].posTicks));
    }
}

// The notes that a placement plays, counting each pass through its pattern in full; nothing past the end of
// the score is played.
uint64_t notesPlayed(const Track& track, const PatternRef& ref, int64_t scoreEnd) {
    if (ref.ref < 0 || std::cmp_greater_equal(ref.ref, track.patterns.size())) return 0;
    const Pattern& pattern = track.patterns[ref.ref];
    uint64_t notes = 0;
    for (const Beat& beat : pattern.beats) notes += beat.notes.size();
    const int64_t length = limitTicks(pattern.durTicks);
    const int64_t played = std::min(limitTicks(ref.durTicks), scoreEnd - limitTicks(ref.posTicks));
    if (length <= 0 || played <= 0) return played > 0 ? notes : 0;
    const int64_t start = std::clamp<int64_t>(limitTicks(ref.startTicks), 0, length);
    return notes * static_cast<uint64_t>((start + played - 1) / length + 1);
}

// An import lays placements end to end and counts the copies that repeats add to the written notes; a
// workspace file is held to the same.
void requireImportablePlacements(const Score& score) {
    uint64_t notes = 0;
    uint64_t played = 0;
    for (const Track& track : score.tracks) {
        for (const Pattern& pattern : track.patterns) {
            for (const Beat& beat : pattern.beats) notes += beat.notes.size();
        }
        for (const PatternRef& ref : track.patternRefs) played += notesPlayed(track, ref, score.totalTicks);
        requireApart(track.patternRefs);
    }
    for (const ChordsTrack& chords : score.chords) requireApart(chords.progRefs);
    requireReadable(played <= notes + MaxCopies);
}

size_t sizeOf(const nlohmann::json& owner, const char* key) {
    const auto member = owner.is_object() ? owner.find(key) : owner.end();
    return member != owner.end() && member->is_array() ? member->size() : 0;
}

template <class Visit>
void forEachOf(const nlohmann::json& owner, const char* key, Visit visit) {
    if (sizeOf(owner, key) > 0) {
        for (const nlohmann::json& item : owner[key]) visit(item);
    }
}

// The records built from a value cost several times what the value does, so the counts that the import
// ceilings bound are checked on the values first.
void requireImportableCounts(const nlohmann::json& json) {
    requireReadable(sizeOf(json, "tracks") <= MaxTracks && sizeOf(json, "chords") <= MaxTracks &&
                    sizeOf(json, "lyrics") <= MaxTracks && sizeOf(json, "bars") <= MaxBars + MaxRepeatedBars);
    size_t beats = 0;
    size_t notes = 0;
    size_t placements = 0;
    forEachOf(json, "tracks", [&](const nlohmann::json& track) {
        placements += sizeOf(track, "patterns") + sizeOf(track, "patternRefs");
        forEachOf(track, "patterns", [&](const nlohmann::json& pattern) {
            beats += sizeOf(pattern, "beats");
            forEachOf(pattern, "beats", [&](const nlohmann::json& beat) {
                requireReadable(sizeOf(beat, "notes") <= MaxNotesOfBeat);
                notes += sizeOf(beat, "notes");
            });
        });
    });
    size_t progressions = 0;
    forEachOf(json, "chords", [&](const nlohmann::json& chords) {
        progressions += sizeOf(chords, "progs") + sizeOf(chords, "progRefs");
    });
    requireReadable(beats <= MaxBeats && notes <= MaxNotes && placements <= MaxPlacements &&
                    progressions <= MaxPlacements);
}

// The text is let go before the records are built from the values.
nlohmann::json parseFile(const std::string& path, ScoreReadMode mode, size_t& textSize) {
    const std::string text = readText(path);
    textSize = text.size();
    // The settings may nest as deeply as any text from outside, and lie one level down.
    constexpr int MaxDepth = utils::MaxJSONDepth + 1;
    try {
        if (mode == ScoreReadMode::Header) {
            return getScoreInfoFieldsFromJSON(utils::parseJSONMembers(text, {"version", "info"}, MaxDepth));
        }
        return utils::parseJSON(text, MaxDepth);
    } catch (const std::exception&) {
        fail("parse JSON contents of", path);
    }
}

} // namespace

void Reader::read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* /*worker*/) {
    score = &target;
    mode = readMode;
    try {
        size_t textSize = 0;
        {
            nlohmann::json json = parseFile(path, mode, textSize);
            if (mode == ScoreReadMode::Full) requireImportableCounts(json);
            // The settings are kept as they are, and may be most of the file: they are moved, not copied.
            std::optional<nlohmann::json> settings;
            if (const auto found = json.find("settings"); found != json.end()) {
                settings = std::move(*found);
                json.erase(found);
            }
            score->parse(std::move(json));
            if (settings) score->settings = std::move(*settings);
        }
        // The values of a large text, a few hundred bytes each, are freed in small pieces that the allocator
        // keeps; given back, they do not lie under the peak of every call that follows.
        if (textSize >= ReturnFreedAbove) malloc_trim(0);
        orderBeats(*score);
        postProcessScore();
        if (mode == ScoreReadMode::Full) {
            requireImportablePlacements(*score);
            // Records that the file leaves empty are saved with their fields, so the save is measured.
            requireReadable(Writer::fits(*score));
        }
    } catch (const std::exception&) {
        fail("parse JSON contents of", path);
    }
    logger::verbose << "Parsed " << score->getBarCount() << " bars."
                    << "\n";
}

nlohmann::json getScoreInfoFieldsFromJSON(const nlohmann::json& json) {
    return {{"version", json.value("version", nlohmann::json())},
            {"info", json.value("info", nlohmann::json())}};
}

} // namespace scoreio
