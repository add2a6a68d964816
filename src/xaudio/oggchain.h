#pragma once

// Plays the streams of a chained Ogg file, such as joined files or a radio capture, as one recording.
// Each stream starts its clock anew, so each gets a decoder of its own.

#include "xaudio/decoder.h"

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
    };

    bool decodeBlock() override;
    void moveTo(int64_t frame) override;

    std::string path;
    std::vector<Link> links;

    // Only the link that is being read is open, since a file can have thousands.
    std::optional<Decoder> decoder;
    const Link* current = nullptr;
    int64_t nextFrame = 0;
};

} // namespace xaudio
