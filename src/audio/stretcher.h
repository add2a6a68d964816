#pragma once

// Changes the speed and the pitch of a recording independently: resampling changes both, and a pitch shifter
// corrects the pitch. Any thread may call it. Only the constructor allocates, and nothing throws.

#include "audio/pitchshifter.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace audio {

struct Stretch {
    double speed = 1; // Input frames for each output frame.
    int pitch = 0;
    int cents = 0;
};

class Stretcher {
public:
    Stretcher(int sampleRate, int channels);

    // Makes outFrames interleaved frames of inFrames, for any two lengths; the buffers do not overlap.
    void processSamples(const float* input, float* output, int inFrames, int outFrames, int pitch, int cents);

    // Forgets all that went in, so that the next output starts from silence.
    void reset();

    // Frees the working memory. Every later call does nothing.
    void release();

    // The output frames by which the output really lags the input. Below speed 1 the pitch shifter works
    // before the resampling, which draws its delay out, unless resampling alone gives the right pitch.
    static double getDelay(const Stretch& stretch);

    // The delay at speed 1 and above.
    static constexpr int getLatencySamples() { return PitchShifter::FrameSize; }

    // The pitch shifter's share of the latency: 0 when it has nothing to do.
    static int getLatencySamples(int inFrames, int outFrames, int pitch, int cents);

    // The two stages on their own.
    void stretch(const float* input, float* output, int inFrames, int outFrames);
    void pitchShift(float ratio, int64_t frames, const float* input, float* output);

    int getSampleRate() const { return sampleRate; }

private:
    void slowDown(const float* input, float* output, int inFrames, int outFrames, float ratio);
    void delay(float* samples, int frames);

    const int sampleRate;
    const size_t channels;

    std::mutex mutex;
    std::optional<PitchShifter> shifter; // Empty once released.
    std::vector<float> slowed;           // The last frame of the previous block, then room for more.
    std::vector<float> delayLine;
    size_t delayPosition = 0;
};

} // namespace audio
