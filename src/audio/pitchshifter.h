#pragma once

// Shifts pitch by moving each spectral peak together with the bins around it, so that partials stay coherent.
// Only the constructor allocates.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio {

class PitchShifter {
public:
    // Also the number of frames by which the output lags the input.
    static constexpr int FrameSize = 4368;

    explicit PitchShifter(int channels);

    // Multiplies the frequencies of interleaved frames by the ratio. Input and output may be one buffer.
    void process(float ratio, int64_t frames, const float* input, float* output);

    void reset();

private:
    // Two channels share their transforms, one as the real parts and one as the imaginary parts.
    struct ChannelPair {
        std::vector<float> input;
        std::vector<float> spectrum;
        std::vector<float> output;
    };

    // The bins around a peak. They move by a whole number of bins and by one more, with a complex gain for
    // each.
    struct Region {
        Region(int firstBin, int endBin, double exactShift, float phase);

        int shift;
        int begin;
        int end;
        std::complex<float> lowerGain;
        std::complex<float> upperGain;
    };

    void exchange(size_t frames, const float* input, float* output);
    void processFrame(float ratio);
    void analyse(ChannelPair& pair);
    void findPeaks();
    void planRegions(float ratio);
    void synthesise(ChannelPair& pair);

    size_t channels;
    size_t hopPosition = 0;
    std::vector<ChannelPair> pairs;
    std::vector<float> window;
    std::vector<float> magnitudes;
    std::vector<float> peaks;
    std::vector<Region> regions;
    std::vector<float> phases; // In turns. All channels have the same peaks, hence the same phases.
    std::vector<float> synthesis;
};

} // namespace audio
