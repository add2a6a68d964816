#pragma once

// Decodes MP3, AAC, ALAC, WAV, AIFF, CAF and Ogg with FFmpeg, without the encoder's padding and exact to the
// frame.

#include "xaudio/decoderbase.h"
#include "xaudio/demuxer.h"
#include "xaudio/ffmpeg.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace xaudio {

class Decoder final : public DecoderBase {
public:
    // Chooses the decoder by the name's extension. Throws std::runtime_error when the file cannot be decoded.
    static std::unique_ptr<DecoderBase> create(const std::string& path);

    // Delivers the channels and the rate given, or with 0 the stream's own. A length that the container
    // has told already need not be found again.
    explicit Decoder(const std::string& path, ByteRange bytes = {}, int wantedChannels = 0,
                     int wantedRate = 0, std::optional<int64_t> knownFrames = std::nullopt);

private:
    enum class Outcome { Sound, Damage, End };

    bool decodeBlock() override;
    void moveTo(int64_t frame) override;

    void openCodec();
    int64_t countFrames();
    int64_t countByDecoding();
    Outcome decodeFrom(int64_t clock);
    Outcome rewind();
    Outcome decodeNext();
    bool prepareConverter(int sampleFormat, int sourceChannels, int sourceRate);
    void convertFrame();
    void placeBlock(int64_t time);
    int64_t toClock(int64_t time) const;

    Demuxer demuxer;
    Demuxer::Extent extent;
    AVHandle<AVCodecContext> codec;
    AVHandle<AVFrame> decoded;
    AVHandle<SwrContext> converter;
    std::array<int, 3> convertedFormat{};

    // The rate that the stream states, which its frames may not fall below.
    int streamRate = 0;
    // The stream's clock counts frames, but need not start at 0.
    int64_t origin = 0;
    int64_t blockStart = 0;
    int64_t blockEnd = 0;
    bool isCounting = false; // Whether blockEnd comes from a decoded block, not from a seek.
    // Whether the times of the packets place the blocks. If not, the clock counts the frames decoded from the
    // start, and gaps and damage take no time.
    bool believesTimes = true;

    // The frames that the packet read last has given so far, and the most that any packet gave.
    int64_t packetSound = 0;
    int64_t mostPacketSound = 0;
};

} // namespace xaudio
