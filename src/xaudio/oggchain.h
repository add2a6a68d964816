#pragma once

// Plays the streams of a chained Ogg file, such as joined files or a radio capture, as one recording.
// Each stream starts its clock anew, so each gets a decoder of its own; Opus streams share one that is set
// back at the start of each.

#include "xaudio/decoder.h"
#include "xaudio/oggopus.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xaudio {

// Where the streams of an Ogg file lie. Any other file has none.
std::vector<ByteRange> findOggLinks(const std::string& path);

class OggChain final : public DecoderBase {
public:
    // The first link sets the channels and the rate. A later one that cannot be decoded is left out.
    OggChain(const std::string& path, const std::vector<ByteRange>& ranges);

private:
    struct Link {
        ByteRange bytes;
        int64_t firstFrame;
        int64_t endFrame;
        // What the pages told, which the link's decoder then need not find out.
        std::optional<StatedLength> stated;
    };

    bool decodeBlock() override;
    void moveTo(int64_t frame) override;
    std::unique_ptr<DecoderBase> openLink(const Link& link, int64_t frame);

    std::string path;
    std::vector<Link> links;

    utils::File file;
    OpusCodec opus;

    // Only the link that is being read is open, since a file can have thousands.
    std::unique_ptr<DecoderBase> decoder;
    const Link* current = nullptr;
    bool isReadFromPages = false;
    int64_t nextFrame = 0;
};

} // namespace xaudio
