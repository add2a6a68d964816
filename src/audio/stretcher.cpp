#include "audio/stretcher.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr int64_t SlowedFrames = 1024;

// By how much the pitch shifter must raise the pitch for the resampled result to have the one asked for.
float ratioOf(const Stretch& stretch) {
    // Nothing audible is left long before this, and it keeps the shifter's bin numbers in range.
    constexpr double HighestRatio = PitchShifter::FrameSize;
    const double ratio = std::exp2((stretch.cents / 100.0 + stretch.pitch) / 12) / stretch.speed;
    return static_cast<float>(std::fmax(0, std::fmin(ratio, HighestRatio)));
}

Stretch stretchOf(int inFrames, int outFrames, int pitch, int cents) {
    return {inFrames == outFrames ? 1 : static_cast<double>(inFrames) / std::max(outFrames, 1), pitch, cents};
}

// Reads `frames` frames from the input at start, start + step and so on, holding the frame `last`.
void interpolate(const float* input, int64_t last, double start, double step, float* output, int64_t frames,
                 size_t channels) {
    for (int64_t i = 0; i < frames; ++i) {
        const double position = start + static_cast<double>(i) * step;
        const int64_t index = std::min(static_cast<int64_t>(position), last);
        const auto fraction = static_cast<float>(position - static_cast<double>(index));
        const float* from = input + index * channels;
        const float* to = index < last ? from + channels : from;
        for (size_t channel = 0; channel < channels; ++channel) {
            *output++ = from[channel] + (to[channel] - from[channel]) * fraction;
        }
    }
}

void resample(const float* input, float* output, int inFrames, int outFrames, size_t channels) {
    if (inFrames == outFrames) {
        std::copy_n(input, outFrames * channels, output);
    } else if (inFrames == 0) {
        std::fill_n(output, outFrames * channels, 0.0f);
    } else if (outFrames > 0) {
        interpolate(input, inFrames - 1, 0, static_cast<double>(inFrames) / outFrames, output, outFrames,
                    channels);
    }
}

} // namespace

Stretcher::Stretcher(int sampleRate, int channels)
    : sampleRate(sampleRate), channels(static_cast<size_t>(channels)), shifter(channels),
      slowed((SlowedFrames + 1) * this->channels), delayLine(getLatencySamples() * this->channels) {}

void Stretcher::processSamples(const float* input, float* output, int inFrames, int outFrames, int pitch,
                               int cents) {
    const std::scoped_lock lock(mutex);
    if (!shifter || inFrames < 0 || outFrames < 0) return;

    // The pitch shifter always gets the shorter of the two blocks.
    const float ratio = ratioOf(stretchOf(inFrames, outFrames, pitch, cents));
    if (inFrames < outFrames) {
        slowDown(input, output, inFrames, outFrames, ratio);
    } else {
        resample(input, output, inFrames, outFrames, channels);
        if (ratio != 1) shifter->process(ratio, outFrames, output, output);
    }
    if (ratio == 1) delay(output, outFrames);
}

// Interpolation starts from the last frame of the block before, so that blocks join without a click.
void Stretcher::slowDown(const float* input, float* output, int inFrames, int outFrames, float ratio) {
    const double step = static_cast<double>(inFrames) / std::max(outFrames, 1);
    int64_t read = 0;
    int64_t written = 0;
    do {
        const int64_t count = std::min(inFrames - read, SlowedFrames);
        if (ratio == 1) {
            std::copy_n(input + read * channels, count * channels, &slowed[channels]);
        } else {
            shifter->process(ratio, count, input + read * channels, &slowed[channels]);
        }

        // The output frames that fall before the last of these input frames.
        const int64_t due =
            inFrames == 0 ? outFrames : ((read + count) * outFrames + inFrames - 1) / inFrames;
        const double start = static_cast<double>(written) * step - static_cast<double>(read);
        interpolate(slowed.data(), count, start, step, output + written * channels, due - written, channels);
        if (count > 0) std::copy_n(&slowed[count * channels], channels, slowed.begin());
        read += count;
        written = due;
    } while (read < inFrames);
}

// Stands in for the pitch shifter's delay.
void Stretcher::delay(float* samples, int frames) {
    for (const float* end = samples + frames * channels; samples != end;) {
        const size_t count = std::min(static_cast<size_t>(end - samples), delayLine.size() - delayPosition);
        std::swap_ranges(samples, samples + count, &delayLine[delayPosition]);
        samples += count;
        delayPosition = (delayPosition + count) % delayLine.size();
    }
}

void Stretcher::reset() {
    const std::scoped_lock lock(mutex);
    if (shifter) shifter->reset();
    std::ranges::fill(slowed, 0.0f);
    std::ranges::fill(delayLine, 0.0f);
}

void Stretcher::release() {
    const std::scoped_lock lock(mutex);
    shifter.reset();
    slowed = std::vector<float>();
    delayLine = std::vector<float>();
}

double Stretcher::getDelay(const Stretch& stretch) {
    if (stretch.speed >= 1) return getLatencySamples();

    // Joining the blocks takes one more input frame.
    const double inputFrame = 1 / stretch.speed;
    return inputFrame + getLatencySamples() * (ratioOf(stretch) == 1 ? 1 : inputFrame);
}

int Stretcher::getLatencySamples(int inFrames, int outFrames, int pitch, int cents) {
    return ratioOf(stretchOf(inFrames, outFrames, pitch, cents)) == 1 ? 0 : getLatencySamples();
}

void Stretcher::stretch(const float* input, float* output, int inFrames, int outFrames) {
    const std::scoped_lock lock(mutex);
    if (shifter) resample(input, output, inFrames, outFrames, channels);
}

void Stretcher::pitchShift(float ratio, int64_t frames, const float* input, float* output) {
    const std::scoped_lock lock(mutex);
    if (shifter) shifter->process(ratio, frames, input, output);
}

} // namespace audio
