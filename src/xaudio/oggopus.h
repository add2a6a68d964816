#pragma once

// Ogg Opus streams as the links of a chain: their lengths as their pages state them, and their sound from one
// decoder that is set back at the start of each, since opening a decoder costs more than a short link's
// sound.

#include "xaudio/decoderbase.h"
#include "xaudio/demuxer.h"
#include "xaudio/ffmpeg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

namespace xaudio {

struct StatedLength {
    int channels = 0;
    int rate = 0;
    int64_t frames = 0;
};

// Answers only for a stream whose pages are whole, numbered one after the other, and of one serial number,
// and whose times are those of its packets from the start on, but for the encoder's lead and the padding that
// its last page cuts off. Any other stream takes decoding to tell how long it is.
std::optional<StatedLength> statedOpusLength(FILE* file, ByteRange bytes);

// The decoder that the links share. It is opened anew only for a link whose identification header differs
// from the one before it.
class OpusCodec {
public:
    // Null if no decoder takes the header.
    AVCodecContext* prepare(std::span<const uint8_t> wanted);

private:
    AVHandle<AVCodecContext> context;
    std::vector<uint8_t> head;
};

// Joins the segments of one stream's pages into packets, of which it keeps no more than the first bytes
// given.
class PacketJoiner {
public:
    explicit PacketJoiner(size_t kept) : kept(kept) {}

    // Hands each packet that ends on the page to the function, with its whole size. Answers whether the page
    // goes on where the one before it stopped.
    template <class Use>
    bool take(uint8_t flags, std::span<const uint8_t> segments, std::span<const uint8_t> body, Use&& use) {
        if (((flags & ContinuesPacket) != 0) != isInPacket) return false;
        const uint8_t* data = body.data();
        for (const uint8_t size : segments) {
            const size_t taken = std::min<size_t>(size, kept - std::min(packet.size(), kept));
            packet.insert(packet.end(), data, data + taken);
            packetSize += size;
            data += size;
            isInPacket = size == 255;
            if (isInPacket) continue;
            use(std::span<const uint8_t>(packet), packetSize);
            packet.clear();
            packetSize = 0;
        }
        return true;
    }

    bool isInPacket = false;

private:
    // The flag of a page whose first segment goes on with the packet of the page before.
    static constexpr uint8_t ContinuesPacket = 0x01;

    size_t kept;
    std::vector<uint8_t> packet;
    size_t packetSize = 0;
};

// A stream whose pages have stated its length, played from the file's bytes. A packet that cannot be decoded
// is silence of its length.
class OpusLink final : public DecoderBase {
public:
    OpusLink(FILE* file, ByteRange bytes, const StatedLength& length, OpusCodec& codec);

private:
    bool decodeBlock() override;
    void moveTo(int64_t frame) override;

    bool sendPacket();
    bool readPage();

    FILE* file;
    ByteRange bytes;
    OpusCodec& codec;
    AVCodecContext* context = nullptr;
    AVHandle<AVPacket> packet;
    AVHandle<AVFrame> decoded;

    int64_t pageOffset = 0;
    std::vector<std::vector<uint8_t>> pagePackets;
    size_t nextPacket = 0;
    PacketJoiner joiner{0};
    int64_t packetsRead = 0;
    bool isLastPage = false;
    bool isDrained = false;

    // The encoder's lead, until the first packet goes to the codec, and its padding at the end.
    int64_t lead = 0;
    int64_t padding = 0;
    int64_t framesRead = 0;
    int64_t blockEnd = 0;
};

} // namespace xaudio
