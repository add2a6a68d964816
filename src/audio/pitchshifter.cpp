#include "audio/pitchshifter.h"

#include "audio/dsp.h"
#include "dspunits/butterfly.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

namespace audio {

namespace {

using dspunits::butterfly::Complex1;
using dspunits::butterfly::Complex2;
using dspunits::butterfly::load;
using dspunits::butterfly::store;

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
    float* mirror = spectrum + 2 * (FrameSize - bin);
    Complex1 value;
    load(value, spectrum + 2 * bin);
    store(value + Complex1{bins[0], bins[1]}, spectrum + 2 * bin);
    load(value, mirror);
    store(value + Complex1{bins[2], bins[3]}, mirror);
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
    // Every bin is written down and only a peak is kept, since no processor can predict a branch on that.
    std::array<uint16_t, HalfFrame> bins;
    size_t count = 0;
    for (size_t bin = 1; bin <= HalfFrame - 2; ++bin) {
        const float* m = &magnitudes[bin];
        const bool topsLower = m[0] > std::max(m[-1], bin > 1 ? m[-2] : 0);
        const bool topsHigher = m[0] >= std::max(m[1], m[2]);
        bins[count] = static_cast<uint16_t>(bin);
        count += static_cast<size_t>(topsLower & topsHigher);
    }

    // The true peak is at the top of the parabola through three magnitudes.
    peaks.clear();
    for (const size_t bin : std::span(bins).first(count)) {
        const float* m = &magnitudes[bin];
        const double offset = (double{m[1]} - m[-1]) / (2 * (2.0 * m[0] - m[-1] - m[1]));
        if (std::isfinite(offset)) peaks.push_back(static_cast<float>(bin + offset));
    }
}

// A region reaches halfway to the neighbouring peaks.
void PitchShifter::planRegions(float ratio) {
    // Higher bins would leave the spectrum.
    const int limit = ratio > 1 ? static_cast<int>(HalfFrame / ratio) : HalfFrame;

    regions.clear();
    int begin = 0;
    for (size_t i = 0; i < peaks.size() && begin < limit; ++i) {
        const bool isLast = i + 1 == peaks.size();
        const int end = isLast ? limit : std::min(limit, static_cast<int>((peaks[i] + peaks[i + 1]) / 2));
        const double shift = peaks[i] * (ratio - 1.0);
        const float phase = phases[static_cast<size_t>(peaks[i])];
        regions.emplace_back(begin, end, shift, phase);

        // Each bin of shift adds a quarter of a turn from one frame to the next.
        const double turns = phase + shift / Oversampling;
        std::fill(phases.begin() + begin, phases.begin() + end,
                  static_cast<float>(turns - std::floor(turns)));
        begin = end;
    }
}

PitchShifter::Region::Region(int firstBin, int endBin, double exactShift, float phase)
    : shift(static_cast<int>(std::floor(exactShift))), begin(std::max(firstBin, 1 - shift)),
      end(std::min(endBin, FrameSize - 1 - shift)) {
    const float turns = phase + static_cast<float>(shift % Oversampling) / Oversampling;
    const std::complex gain = std::polar(SynthesisGain, 2 * std::numbers::pi_v<float> * turns);
    const auto fraction = static_cast<float>(exactShift - shift);
    lowerGain = (1 - fraction) * gain;
    upperGain = fraction * std::complex(-gain.imag(), gain.real());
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
                    carried + bins * region.lowerGain.real() + turned * region.lowerGain.imag());
            carried = bins * region.upperGain.real() + turned * region.upperGain.imag();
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
