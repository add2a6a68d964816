#pragma once

// What all decoders share: they decode a block at a time, and this class hands the blocks out as frames.

#include <algorithm>
#include <cmath>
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

// A longer jump in time is more than a few lost pages or blocks could have held.
constexpr int64_t LongestGap = 1 << 20;

// How long a recording can last whose blocks give this sound, in this many blocks of at most the longest
// length: silence may fill the gaps between the places of the blocks, but there is never more of it than
// sound. Blocks that damage took leave nothing to tell of their sound, which may have been as long as the
// longest gap.
constexpr int64_t longestSpanOf(int64_t sound, int64_t blocks, int64_t longestBlock) {
    return 2 * std::min(sound + LongestGap, blocks * longestBlock);
}

// A float file can hold anything, and one infinity or NaN would spread through every filter after it.
inline void silenceNonsense(std::vector<float>& samples) {
    constexpr float LoudestSample = 65536;
    for (float& sample : samples) sample = std::abs(sample) <= LoudestSample ? sample : 0;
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
