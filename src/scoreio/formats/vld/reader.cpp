#include "scoreio/formats/vld/reader.h"

#include <algorithm>

#include <zlib.h>

#include "scoreio/formats/vld/format.h"
#include "utils/files.h"
#include "utils/jsonvalue.h"
#include "utils/log.h"

namespace scoreio {
namespace {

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

// The text is let go before the records are built from the values.
nlohmann::json parseFile(const std::string& path, ScoreReadMode mode) {
    const std::string text = readText(path);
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
        score->parse(parseFile(path, mode));
        orderBeats(*score);
        postProcessScore();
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
