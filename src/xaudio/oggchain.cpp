#include "xaudio/oggchain.h"

#include "utils/files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace xaudio {

namespace {

constexpr int64_t BlockFrames = 4096;

constexpr std::string_view PageSignature = "OggS";
constexpr size_t PageHeaderSize = 27;
constexpr size_t FlagsOffset = 5;
constexpr uint8_t OpensStream = 0x02;
constexpr size_t MostSegments = 255;

// Answers the flags of the page at the file's position and steps over it.
std::optional<uint8_t> skipPage(FILE* file) {
    std::array<uint8_t, PageHeaderSize> header{};
    std::array<uint8_t, MostSegments> segmentSizes{};
    const bool isPage = std::fread(header.data(), header.size(), 1, file) == 1 &&
                        std::memcmp(header.data(), PageSignature.data(), PageSignature.size()) == 0 &&
                        std::fread(segmentSizes.data(), 1, header.back(), file) == header.back();
    if (!isPage || fseeko(file, std::reduce(segmentSizes.begin(), segmentSizes.end(), 0), SEEK_CUR) != 0) {
        return {};
    }
    return header[FlagsOffset];
}

} // namespace

std::vector<ByteRange> findOggLinks(const std::string& path) {
    const utils::File file = utils::openForReading(path);
    if (!file) return {};

    // Streams that run side by side, like sound and video, open on adjacent pages and are one link.
    std::vector<ByteRange> links;
    bool wasOpening = false;
    for (int64_t offset = 0; const auto flags = skipPage(file.get()); offset = ftello(file.get())) {
        const bool isOpening = (*flags & OpensStream) != 0;
        if (isOpening && !wasOpening) {
            if (!links.empty()) links.back().end = offset;
            links.push_back({.begin = offset});
        }
        wasOpening = isOpening;
    }
    return links;
}

OggChain::OggChain(const std::string& path, const std::vector<ByteRange>& ranges) : path(path) {
    for (const ByteRange bytes : ranges) {
        try {
            const Decoder link(path, bytes, channels, sampleRate);
            channels = link.getChannels();
            sampleRate = link.getSampleRate();
            links.push_back({bytes, totalFrames, totalFrames + link.getTotalSamples()});
            totalFrames = links.back().endFrame;
        } catch (const std::runtime_error&) {
            if (links.empty()) throw;
        }
    }
    seek(0);
}

// A link that gives less than it promised ends in silence, so that the following ones keep their time.
bool OggChain::decodeBlock() {
    if (nextFrame >= totalFrames) return false;
    if (!current || nextFrame >= current->endFrame) moveTo(nextFrame);

    const int64_t frames = std::min(BlockFrames, current->endFrame - nextFrame);
    block.resize(static_cast<size_t>(frames * channels));
    decoder->readSamples(block.data(), static_cast<int>(frames));
    nextFrame += frames;
    return true;
}

void OggChain::moveTo(int64_t frame) {
    const Link& link = *std::ranges::upper_bound(links, frame, {}, &Link::endFrame);
    if (current != &link) {
        // Should the link fail to open, none is open.
        current = nullptr;
        decoder.emplace(path, link.bytes, channels, sampleRate);
        current = &link;
    }
    decoder->seek(frame - link.firstFrame);
    nextFrame = frame;
}

} // namespace xaudio
