#include "scoreio/formats/vld/writer.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <zlib.h>

#include "scoreio/errors.h"
#include "scoreio/formats/vld/format.h"
#include "utils/log.h"
#include "utils/replacefile.h"

namespace scoreio {
namespace {

// The log tells a score that the reader would refuse from a file that the system would not take.
bool writeShrunk(const std::string& path, Score& score) try {
    score.shrink();
    const std::string text = score.str();
    if (const std::string passed = passedCeiling(text); !passed.empty()) {
        logger::error << "The score is not saved at " << path << ", as it would not open again: " << passed
                      << "\n";
        return false;
    }
    if (utils::replaceFile(path, Writer::pack(text))) return true;
    logger::error << "Failed to write vld file at " << path << ": " << std::strerror(errno) << "\n";
    return false;
} catch (const std::exception& failure) {
    logger::error << "Failed to write vld file at " << path << ": " << failure.what() << "\n";
    return false;
} catch (...) {
    return false;
}

} // namespace

bool Writer::fits(Score& score, uint64_t moreText) {
    score.shrink();
    const bool fits = fitsWorkspaceFile(score.str(), moreText);
    score.expand();
    return fits;
}

std::string Writer::passedCeiling(Score& score) {
    score.shrink();
    std::string passed = scoreio::passedCeiling(score.str());
    score.expand();
    return passed;
}

std::string Writer::pack(const std::string& text) {
    std::string file(WorkspaceMagic);
    for (uint64_t length = text.size(); file.size() < WorkspaceHeaderSize; length >>= CHAR_BIT) {
        file += static_cast<char>(length);
    }

    uLong size = compressBound(text.size());
    file.resize(WorkspaceHeaderSize + size);
    auto* stream = reinterpret_cast<Bytef*>(&file[WorkspaceHeaderSize]);
    if (compress(stream, &size, reinterpret_cast<const Bytef*>(text.data()), text.size()) != Z_OK) {
        throw ScoreIOErr::Write;
    }
    file.resize(WorkspaceHeaderSize + size);
    return file;
}

void Writer::write(const std::string& path, Score& score) {
    logger::info << "Writing score at " << path << "\n";
    const bool written = writeShrunk(path, score);
    score.expand();
    if (!written) throw ScoreIOErr::Write;
}

} // namespace scoreio
