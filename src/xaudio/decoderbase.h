#pragma once

// What all decoders share: they decode a block at a time, and this class hands the blocks out as frames.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xaudio {

// No recording is sampled outside these. A rate of a few hertz, as a damaged header may state, would make
// each block of the device last seconds and a few seconds of sound last hours.
constexpr int LowestSampleRate = 4000;
constexpr int HighestSampleRate = 384000;

constexpr bool isRealSampleRate(int64_t rate) {
    return rate >= LowestSampleRate && rate <= HighestSampleRate;
}

class DecoderBase {
public:
    DecoderBase() = default;
    DecoderBase(const DecoderBase&) = delete;
    DecoderBase& operator=(const DecoderBase&) = delete;
    virtual ~DecoderBase() = default;

    // Returns the frame reached, which lies between 0 and the total.
    int64_t seek(int64_t frame);

    // Returns the number of interleaved frames delivered.
    int readSamples(float* buffer, int frames);

    int getChannels() const { return channels; }
    int getSampleRate() const { return sampleRate; }
    int64_t getTotalSamples() const { return totalFrames; }

protected:
    // Puts the next frames into the block. Returns false at the end of the stream.
    virtual bool decodeBlock() = 0;

    // Makes the frame the next to be read, either from the block, which is empty on entry, or after it.
    virtual void moveTo(int64_t frame) = 0;

    int channels = 0;
    int sampleRate = 0;
    int64_t totalFrames = 0;
    std::vector<float> block;

private:
    int64_t position = 0;
    size_t blockPosition = 0;
};

} // namespace xaudio
