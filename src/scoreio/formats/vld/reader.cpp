#include "scoreio/formats/vld/reader.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <malloc.h>
#include <zlib.h>

#include "scoreio/formats/vld/format.h"
#include "utils/files.h"
#include "utils/jsonrecordevents.h"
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
                                       WorkspaceMeasure& measure) {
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

std::string readText(const std::string& path, WorkspaceShape& shape) {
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

    WorkspaceMeasure measure;
    auto text =
        inflateText(file.bytes().subspan(WorkspaceHeaderSize), std::min(length, MaxWorkspaceText), measure);
    if (!fitsWorkspaceShape(measure.shape())) fail("parse JSON contents of", path);
    if (!text) fail("uncompress", path);
    shape = measure.shape();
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

// No reader lays two placements of one track over each other, so a file that does is damaged. Bars of no
// length give placements of no length, any number of them where the next bar begins: at one position those
// come first, so that only the last there may have a length.
template <class Placements>
void requireApart(Placements placements) {
    const auto span = [](const Placement& placement) {
        const int64_t start = limitTicks(placement.posTicks);
        return std::pair(start, start + std::max<int64_t>(0, limitTicks(placement.durTicks)));
    };
    std::ranges::sort(placements, {}, span);
    for (size_t i = 1; i < placements.size(); ++i)
        requireReadable(span(placements[i - 1]).second <= span(placements[i]).first);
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
// Beats made records as they were parsed come counted.
void requireImportableCounts(const nlohmann::json& json, size_t beats, size_t notes) {
    requireReadable(sizeOf(json, "tracks") <= MaxTracks && sizeOf(json, "chords") <= MaxTracks &&
                    sizeOf(json, "lyrics") <= MaxTracks && sizeOf(json, "bars") <= MaxBars + MaxRepeatedBars);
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

// Builds the values of a workspace text as the JSON library's parser does, except for the beats of the
// patterns: each is made a record straight from the parser's events, without values, which would cost
// several times as much. Each list of beats is left in the values as a placeholder that names its records,
// which no text can spell.
class WorkspaceEvents {
public:
    using json = nlohmann::json;

    // The values are built into the root.
    explicit WorkspaceEvents(json& root) : root(root) {}

    bool null() { return scalar(json()); }
    bool boolean(bool value) { return scalar(json(value)); }
    bool number_integer(json::number_integer_t value) { return scalar(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(json(value)); }
    bool number_float(json::number_float_t value, const json::string_t&) { return scalar(json(value)); }
    bool string(json::string_t& value) { return scalar(json(std::move(value))); }
    bool binary(json::binary_t& value) { return scalar(json::binary(std::move(value))); }
    bool start_object(size_t) { return open(true); }
    bool start_array(size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& name) {
        if (!frames.empty()) {
            frames.back()->key(name);
        } else {
            if (values.size() < BeatsDepth) keyOnWay[values.size()] = name == Way[values.size()];
            member = &(*values.back())[name];
        }
        return true;
    }

    [[noreturn]] bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& error) {
        throw std::runtime_error(error.what());
    }

    // Gives each pattern of the score the records of its list. The tracks and patterns of the values
    // become those of the score one for one.
    void placeBeats(Score& score) {
        for (const auto& [track, pattern, list] : places)
            score.tracks.at(track).patterns.at(pattern).beats = std::move(lists.at(list));
        lists.clear();
    }

    // Where each placeholder lies, found before the values are made records: track, pattern, list.
    void findPlaceholders() {
        forEachOf(root, "tracks", [&, track = size_t{0}](const json& value) mutable {
            forEachOf(value, "patterns", [&, pattern = size_t{0}](const json& value) mutable {
                const auto beats = value.is_object() ? value.find("beats") : value.end();
                if (beats != value.end() && beats->is_binary())
                    places.emplace_back(track, pattern, beats->get_binary().subtype());
                ++pattern;
            });
            ++track;
        });
    }

    size_t beats = 0;
    size_t notes = 0;
    uint64_t techniques = 0;

private:
    // The depths of a track, a pattern and a list of beats, and the keys that lead from each object to the
    // next list.
    static constexpr size_t BeatsDepth = 6;
    static constexpr std::string_view Way[BeatsDepth] = {"", "tracks", "", "patterns", "", "beats"};

    bool startsBeat() const { return frames.empty() && values.size() == BeatsDepth && onWay == BeatsDepth; }

    json* place(json&& value) {
        if (values.empty()) {
            root = std::move(value);
            return &root;
        }
        if (values.back()->is_array()) return &values.back()->emplace_back(std::move(value));
        *member = std::move(value);
        return member;
    }

    bool scalar(json&& value) {
        if (startsBeat()) {
            lists.back().emplace_back();
            endBeat();
        } else if (!frames.empty()) {
            frames.back()->scalar(value);
        } else {
            place(std::move(value));
        }
        return true;
    }

    bool open(bool isObject) {
        if (startsBeat()) {
            Beat& beat = lists.back().emplace_back();
            frames.push_back(isObject ? utils::recordFrame(beat) : std::make_unique<utils::SkippedJSON>());
        } else if (!frames.empty()) {
            frames.push_back(frames.back()->open(isObject));
        } else {
            const size_t depth = values.size();
            const bool isList = depth % 2 == 1;
            if (depth < BeatsDepth && onWay == depth && isObject != isList && (!isList || keyOnWay[depth])) {
                onWay = depth + 1;
                if (onWay < BeatsDepth) keyOnWay[onWay] = false;
                if (onWay == BeatsDepth) lists.emplace_back();
            }
            values.push_back(place(isObject ? json::object() : json::array()));
        }
        return true;
    }

    bool close() {
        if (!frames.empty()) {
            frames.pop_back();
            if (frames.empty()) endBeat();
            return true;
        }
        if (values.size() == BeatsDepth && onWay == BeatsDepth)
            *values.back() = json::binary({}, lists.size() - 1);
        values.pop_back();
        onWay = std::min(onWay, values.size());
        return true;
    }

    void endBeat() {
        const Beat& beat = lists.back().back();
        notes += beat.notes.size();
        techniques += beat.techniqueCount();
        requireReadable(++beats <= MaxBeats && beat.notes.size() <= MaxNotesOfBeat && notes <= MaxNotes &&
                        techniques <= MaxWrittenTechniques);
    }

    json& root;
    std::vector<json*> values;
    json* member = nullptr;
    std::vector<std::unique_ptr<utils::JSONFrame>> frames;
    // How many of the open values, from the outer one, lie on the way to a list of beats.
    size_t onWay = 0;
    bool keyOnWay[BeatsDepth] = {};
    std::vector<std::vector<Beat>> lists;
    std::vector<std::tuple<size_t, size_t, uint64_t>> places;
};

// The text is let go before the records are built from the values.
void parseFile(const std::string& path, ScoreReadMode mode, size_t& textSize, nlohmann::json& json,
               WorkspaceEvents& events) {
    WorkspaceShape shape;
    const std::string text = readText(path, shape);
    textSize = text.size();
    // The settings may nest as deeply as any text from outside, and lie one level down.
    constexpr int MaxDepth = utils::MaxJSONDepth + 1;
    try {
        if (mode == ScoreReadMode::Header) {
            json = getScoreInfoFieldsFromJSON(utils::parseJSONMembers(text, {"version", "info"}, MaxDepth));
            return;
        }
        if (shape.all.depth > MaxDepth) throw std::runtime_error("JSON nests too deeply");
        nlohmann::json::sax_parse(text, &events);
        events.findPlaceholders();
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
            nlohmann::json json;
            WorkspaceEvents events(json);
            parseFile(path, mode, textSize, json, events);
            if (mode == ScoreReadMode::Full) requireImportableCounts(json, events.beats, events.notes);
            // The settings are kept as they are, and may be most of the file: they are moved, not copied.
            std::optional<nlohmann::json> settings;
            if (const auto found = json.find("settings"); found != json.end()) {
                settings = std::move(*found);
                json.erase(found);
            }
            score->parse(std::move(json));
            if (settings) score->settings = std::move(*settings);
            events.placeBeats(*score);
        }
        // The values of a large text, a few hundred bytes each, are freed in small pieces that the allocator
        // keeps; given back, they do not lie under the peak of every call that follows.
        if (textSize >= ReturnFreedAbove) malloc_trim(0);
        orderBeats(*score);
        postProcessScore();
        // Records that the file leaves empty are saved with their fields; the post-processing measures the
        // save.
        if (mode == ScoreReadMode::Full) requireImportablePlacements(*score);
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
