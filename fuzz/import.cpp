// Takes any bytes the way a user takes a file: open it, play it, save it and open it again. A file may be
// refused, but whatever has been opened has to survive the save.

#include <cstdlib>
#include <string>
#include <string_view>

#include "scoreio/formats/gpif/gpreader.h"
#include "scoreio/formats/gpif/gpxdecoder.h"
#include "scoreio/formats/vld/writer.h"
#include "scoreio/scoreio.h"
#include "support/gpifcontainers.h"
#include "support/tempdir.h"
#include "utils/log.h"

namespace {

using namespace scoreio;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Mutation cannot get through compression and checksums, so the content of a container is an input too.
std::string toFile(std::string_view input) {
    if (input.starts_with('{')) return Writer::pack(std::string(input));
    if (input.starts_with('<') && contains(input, "<GPIF"))
        return contains(input, "<Staves") ? fixtures::gp7File(input) : fixtures::gp6File(input);
    return std::string(input);
}

// What is one layer further inside a Guitar Pro 6 or 7 file; empty for anything else.
std::string unpack(std::string_view input) try {
    static const fixtures::TempDir folder;
    if (input.starts_with("PK")) return GPReader::readArchive(folder.write("archive", input));

    utils::ByteArray file(std::vector<uint8_t>(input.begin(), input.end()));
    const std::string magic = file.readUTFBytes(4);
    if (magic == "BCFZ") {
        const auto image = GPXDecoder::decompress(file);
        return {image.bytes().begin(), image.bytes().end()};
    }
    auto document = magic == "BCFS" ? GPXDecoder::mount(file) : std::nullopt;
    return document ? document->readUTFBytes(document->getLength()) : "";
} catch (...) {
    return "";
}

std::string musicOf(const Score& score) {
    std::string text = score.info.str();
    for (const Track& track : score.tracks) {
        utils::writeJSON(text, track.patterns);
        utils::writeJSON(text, track.patternRefs);
    }
    return text;
}

bool openAndPlay(const std::string& path, Score& score) try {
    Score header;
    readScoreInfo(path, header);
    readScore(path, score);
    score.getEventMap();
    score.getDefaultSync();
    return true;
} catch (ScoreIOErr) {
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    logger::init("", -1);
    return 0;
}

extern "C" size_t LLVMFuzzerMutate(char* bytes, size_t size, size_t maxSize);

// Real files are the seeds, so now and then one is swapped for its content. That takes a -max_len of 200000.
extern "C" size_t LLVMFuzzerCustomMutator(char* bytes, size_t size, size_t maxSize, unsigned seed) {
    const std::string content = seed % 2 ? unpack({bytes, size}) : "";
    if (!content.empty() && content.size() <= maxSize) size = content.copy(bytes, maxSize);
    return LLVMFuzzerMutate(bytes, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
    static const fixtures::TempDir folder;
    Score score;
    if (!openAndPlay(folder.write("input", toFile({bytes, size})), score)) return 0;

    const std::string saved = folder.path("saved");
    writeScore(saved, score);
    Score reloaded;
    readScore(saved, reloaded);
    if (reloaded.bars.size() != score.bars.size() || musicOf(reloaded) != musicOf(score)) std::abort();
    return 0;
}
