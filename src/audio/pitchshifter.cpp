#include "audio/pitchshifter.h"

#include "audio/dsp.h"
#include "dspunits/butterfly.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audio {

namespace {

using dspunits::butterfly::Complex2;

constexpr int FrameSize = PitchShifter::FrameSize;
constexpr int HalfFrame = FrameSize / 2;
constexpr int Oversampling = 4;
constexpr size_t Hop = FrameSize / Oversampling;

// Undoes the gain of the unscaled pair of transforms.
constexpr float SynthesisGain = 1.0f / FrameSize;

// A spectrum repeats itself, so bin 0 is also kept after the last one, as its own mirror image.
constexpr size_t SpectrumFloats = 2 * (FrameSize + 1);

// A bin and its mirror image, the one of the negative frequency.
Complex2 loadBins(const float* spectrum, ptrdiff_t bin) {
    const float* mirror = spectrum + 2 * (FrameSize - bin);
    return Complex2{spectrum[2 * bin], spectrum[2 * bin + 1], mirror[0], mirror[1]};
}

void addBins(float* spectrum, ptrdiff_t bin, Complex2 bins) {
    using dspunits::butterfly::Complex1;
    float* mirror = spectrum + 2 * (FrameSize - bin);
    Complex1 value;
    dspunits::butterfly::load(value, spectrum + 2 * bin);
    dspunits::butterfly::store(value + Complex1{bins[0], bins[1]}, spectrum + 2 * bin);
    dspunits::butterfly::load(value, mirror);
    dspunits::butterfly::store(value + Complex1{bins[2], bins[3]}, mirror);
}

// Drops the oldest hop of interleaved pairs.
void advanceByHop(std::vector<float>& samples) {
    std::copy(samples.begin() + 2 * Hop, samples.end(), samples.begin());
    std::fill(samples.end() - 2 * Hop, samples.end(), 0.0f);
}

} // namespace

PitchShifter::PitchShifter(int channels)
    : channels(static_cast<size_t>(channels)), pairs((this->channels + 1) / 2), window(FrameSize),
      magnitudes(HalfFrame + 1), phases(HalfFrame), synthesis(SpectrumFloats) {
    for (ChannelPair& pair : pairs) {
        pair.input.resize(2 * FrameSize);
        pair.spectrum.resize(SpectrumFloats);
        pair.output.resize(2 * FrameSize);
    }
    DSP::createHammingWindow(window.data(), FrameSize);
    peaks.reserve(HalfFrame);
    regions.reserve(HalfFrame);
}

void PitchShifter::reset() {
    hopPosition = 0;
    std::ranges::fill(phases, 0.0f);
    for (ChannelPair& pair : pairs) {
        std::ranges::fill(pair.input, 0.0f);
        std::ranges::fill(pair.output, 0.0f);
    }
}

void PitchShifter::process(float ratio, int64_t frames, const float* input, float* output) {
    while (frames > 0) {
        const size_t count = std::min(static_cast<size_t>(frames), Hop - hopPosition);
        exchange(count, input, output);
        input += count * channels;
        output += count * channels;
        frames -= static_cast<int64_t>(count);

        hopPosition = (hopPosition + count) % Hop;
        if (hopPosition == 0) processFrame(ratio);
    }
}

// Input fills the last hop of the next frame while the first hop of the sum, which is complete, goes out.
void PitchShifter::exchange(size_t frames, const float* input, float* output) {
    for (size_t channel = 0; channel < channels; ++channel) {
        ChannelPair& pair = pairs[channel / 2];
        float* waiting = &pair.input[2 * (FrameSize - Hop + hopPosition) + channel % 2];
        const float* finished = &pair.output[2 * hopPosition + channel % 2];
        for (size_t i = 0; i < frames; ++i) {
            waiting[2 * i] = input[i * channels + channel];
            output[i * channels + channel] = finished[2 * i];
        }
    }
}

void PitchShifter::processFrame(float ratio) {
    std::ranges::fill(magnitudes, 0.0f);
    for (ChannelPair& pair : pairs) analyse(pair);
    findPeaks();
    planRegions(ratio);
    for (ChannelPair& pair : pairs) synthesise(pair);
}

void PitchShifter::analyse(ChannelPair& pair) {
    float* spectrum = pair.spectrum.data();
    for (size_t i = 0; i < FrameSize; ++i) {
        spectrum[2 * i] = pair.input[2 * i] * window[i];
        spectrum[2 * i + 1] = pair.input[2 * i + 1] * window[i];
    }
    advanceByHop(pair.input);
    DSP::fftPrime(spectrum, FrameSize, dspunits::ForwardFFT);
    std::copy_n(spectrum, 2, spectrum + 2 * FrameSize);

    // A bin plus and minus the conjugate of its mirror image gives the two channels.
    for (size_t bin = 0; bin <= HalfFrame; ++bin) {
        const float re = spectrum[2 * bin];
        const float im = spectrum[2 * bin + 1];
        const float mirrorRe = spectrum[2 * (FrameSize - bin)];
        const float mirrorIm = spectrum[2 * (FrameSize - bin) + 1];
        const float first = (re + mirrorRe) * (re + mirrorRe) + (im - mirrorIm) * (im - mirrorIm);
        const float second = (re - mirrorRe) * (re - mirrorRe) + (im + mirrorIm) * (im + mirrorIm);
        magnitudes[bin] = std::max(magnitudes[bin], std::sqrt(std::max(first, second)));
    }
}

void PitchShifter::findPeaks() {
    peaks.clear();
    for (size_t bin = 1; bin <= HalfFrame - 2; ++bin) {
        const float* m = &magnitudes[bin];
        const float below = bin > 1 ? std::max(m[-1], m[-2]) : m[-1];
        if (m[0] > below && m[0] >= std::max(m[1], m[2])) {
            // The top of the parabola through the three magnitudes.
            const double offset = (double{m[1]} - m[-1]) / (2 * (2.0 * m[0] - m[-1] - m[1]));
            if (std::isfinite(offset)) peaks.push_back(static_cast<float>(static_cast<double>(bin) + offset));
        }
    }
}

void PitchShifter::planRegions(float ratio) {
    // Higher bins would leave the spectrum.
    const int limit = ratio > 1 ? static_cast<int>(HalfFrame / ratio) : HalfFrame;

    regions.clear();
    for (int begin = 0, i = 0; i < std::ssize(peaks) && begin < limit; ++i) {
        const float peak = peaks[i];
        const int end = std::min(
            limit, i + 1 < std::ssize(peaks) ? static_cast<int>((peak + peaks[i + 1]) / 2) : HalfFrame);
        const double shift = peak * (ratio - 1.0);
        const double wholeShift = std::floor(shift);
        const auto fraction = static_cast<float>(shift - wholeShift);

        // Each bin of shift adds a quarter of a turn from one frame to the next.
        const float phase = phases[static_cast<size_t>(peak)];
        const double nextPhase = phase + shift / Oversampling;
        std::fill(phases.begin() + begin, phases.begin() + end,
                  static_cast<float>(nextPhase - std::floor(nextPhase)));

        const int whole = static_cast<int>(wholeShift);
        const float angle =
            2 * std::numbers::pi_v<float> * (phase + static_cast<float>(whole % Oversampling) / Oversampling);
        const float re = SynthesisGain * std::cos(angle);
        const float im = SynthesisGain * std::sin(angle);
        regions.push_back({.begin = std::max(begin, 1 - whole),
                           .end = std::min(end, FrameSize - 1 - whole),
                           .shift = whole,
                           .lowerGain = {(1 - fraction) * re, (1 - fraction) * im},
                           .upperGain = {fraction * -im, fraction * re}});
        begin = end;
    }
}

// Mirror images get the conjugate gains, which keeps each channel of the pair real and apart from the other.
void PitchShifter::synthesise(ChannelPair& pair) {
    advanceByHop(pair.output);
    std::ranges::fill(synthesis, 0.0f);
    for (const Region region : regions) {
        Complex2 carried{};
        for (int bin = region.begin; bin < region.end; ++bin) {
            const Complex2 bins = loadBins(pair.spectrum.data(), bin);
            const Complex2 turned = __builtin_shufflevector(bins, bins, 1, 0, 3, 2) * Complex2{-1, 1, 1, -1};
            addBins(synthesis.data(), bin + region.shift,
                    carried + bins * region.lowerGain[0] + turned * region.lowerGain[1]);
            carried = bins * region.upperGain[0] + turned * region.upperGain[1];
        }
        if (region.begin < region.end) addBins(synthesis.data(), region.end + region.shift, carried);
    }

    DSP::fftPrime(synthesis.data(), FrameSize, dspunits::InverseFFT);
    for (size_t i = 0; i < FrameSize; ++i) {
        pair.output[2 * i] += synthesis[2 * i] * window[i];
        pair.output[2 * i + 1] += synthesis[2 * i + 1] * window[i];
    }
}

} // namespace audio
