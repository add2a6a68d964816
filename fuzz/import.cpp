// Takes any bytes the way a user takes a file: open it, play it, save it and open it again. A file may be
// refused, but whatever has been opened has to survive the save.

#include <cstdlib>
#include <string>
#include <string_view>

#include "scoreio/formats/vld/writer.h"
#include "scoreio/scoreio.h"
#include "support/tempdir.h"
#include "utils/log.h"

namespace {

using namespace scoreio;

// Mutation cannot get through compression and checksums, so the content of a container is an input too.
std::string toFile(std::string_view input) {
    if (input.starts_with('{')) return Writer::pack(std::string(input));
    return std::string(input);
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
