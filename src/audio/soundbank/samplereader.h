#pragma once

// Reads one sample of a bank at any rate, with linear interpolation, going round its loop.
// This is where the synthesiser spends its time. It runs on the audio thread and allocates nothing.

#include <cstddef>
#include <cstdint>
#include <span>

namespace audio {

class SampleReader {
public:
    // The largest step that `read` takes: 14 octaves above the sample's own pitch.
    static constexpr double MaxStep = 16384;

    SampleReader() = default;
    // A loop that is empty or reaches beyond the data is no loop.
    explicit SampleReader(std::span<const float> points, uint32_t loopFrom = 0, uint32_t loopTo = 0);

    // Moves to the place reached after reading so many points from the start.
    void seek(double distance);

    // Fills `out`, moving on by `step` points a frame while the step itself grows by `stepInc`.
    // Returns the frames filled, which are fewer than asked for once the data has run out.
    size_t read(std::span<float> out, double step, double stepInc);

private:
    std::span<const float> data;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    bool loop = false;
    // In points, with 32 bits of fraction.
    uint64_t readPos = 0;
};

} // namespace audio
