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

// Links whose pages do not tell their length plainly take a decoder's opening each to measure, some 2.5 ms,
// which for a file of thousands of tiny ones would take seconds. So many are measured, and one more for each
// so many of the file's bytes, which a real link of a few seconds outweighs (an hour of 400 links of 9 s
// plays whole); those beyond are left out, as those are that cannot be decoded.
constexpr int64_t MeasuredLinks = 256;
constexpr int64_t BytesPerMeasuredLink = 16384;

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

OggChain::OggChain(const std::string& path, const std::vector<ByteRange>& ranges)
    : path(path), file(utils::openForReading(path)) {
    int64_t mostMeasured = MeasuredLinks;
    if (file && fseeko(file.get(), 0, SEEK_END) == 0)
        mostMeasured += ftello(file.get()) / BytesPerMeasuredLink;
    int64_t measured = 0;
    for (const ByteRange bytes : ranges) {
        const auto stated = file ? statedOpusLength(file.get(), bytes) : std::nullopt;
        if (stated && (links.empty() || stated->rate == sampleRate)) {
            if (links.empty()) {
                channels = stated->channels;
                sampleRate = stated->rate;
            }
            links.push_back({bytes, totalFrames, totalFrames + stated->frames, stated});
            totalFrames = links.back().endFrame;
            continue;
        }
        if (!links.empty() && ++measured > mostMeasured) continue;
        try {
            const Decoder link(path, bytes, channels, sampleRate);
            channels = link.getChannels();
            sampleRate = link.getSampleRate();
            links.push_back({bytes, totalFrames, totalFrames + link.getTotalSamples(), std::nullopt});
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
    if (decoder) decoder->readSamples(block.data(), static_cast<int>(frames));
    nextFrame += frames;
    return true;
}

// A link played from its start is read from its pages, the only way that costs less than its sound when it is
// short. A seek into a link takes a decoder that finds the place.
std::unique_ptr<DecoderBase> OggChain::openLink(const Link& link, int64_t frame) {
    isReadFromPages = frame == 0 && link.stated && link.stated->channels == channels && file;
    if (isReadFromPages) return std::make_unique<OpusLink>(file.get(), link.bytes, *link.stated, opus);
    auto opened = std::make_unique<Decoder>(path, link.bytes, channels, sampleRate,
                                            link.stated ? std::optional(link.stated->frames) : std::nullopt);
    if (frame > 0) opened->seek(frame);
    return opened;
}

void OggChain::moveTo(int64_t frame) {
    const Link& link = *std::ranges::upper_bound(links, frame, {}, &Link::endFrame);
    const int64_t offset = frame - link.firstFrame;
    if (current == &link && decoder && (offset == 0 || !isReadFromPages)) {
        decoder->seek(offset);
    } else if (current != &link || decoder) {
        // Should the link fail to open, none is open.
        current = nullptr;
        decoder.reset();
        try {
            decoder = openLink(link, offset);
        } catch (const std::runtime_error&) {
            // A later link whose pages told its length but whose sound cannot be decoded is silence.
            if (&link == &links.front() || !link.stated) throw;
        }
        current = &link;
    }
    nextFrame = frame;
}

} // namespace xaudio
