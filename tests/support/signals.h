#pragma once

// Test signals, and measures of pitch and level.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace fixtures {

using Signal = std::vector<float>;

inline Signal sine(double hertz, size_t frames, double amplitude = 0.5, int sampleRate = 44100) {
    Signal signal(frames);
    for (size_t i = 0; i < frames; ++i) {
        signal[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hertz * i / sampleRate));
    }
    return signal;
}

inline Signal noise(size_t samples, float amplitude = 0.5f, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> distribution(-amplitude, amplitude);
    Signal signal(samples);
    for (float& sample : signal) sample = distribution(random);
    return signal;
}

// The channels have one length.
inline Signal interleave(const std::vector<Signal>& channels) {
    Signal frames;
    for (size_t i = 0; i < channels[0].size(); ++i) {
        for (const Signal& channel : channels) frames.push_back(channel[i]);
    }
    return frames;
}

inline Signal channelOf(std::span<const float> frames, size_t channel, size_t channels = 2) {
    Signal signal;
    for (size_t i = channel; i < frames.size(); i += channels) signal.push_back(frames[i]);
    return signal;
}

inline double rms(std::span<const float> signal) {
    double sum = 0;
    for (const double sample : signal) sum += sample * sample;
    return signal.empty() ? 0 : std::sqrt(sum / signal.size());
}

// Infinite for signals of different lengths, and where either has a NaN.
inline double largestDifference(std::span<const float> first, std::span<const float> second) {
    if (first.size() != second.size()) return INFINITY;
    double largest = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        const double difference = std::abs(first[i] - second[i]);
        largest = std::isnan(difference) ? INFINITY : std::max(largest, difference);
    }
    return largest;
}

inline double decibels(double gain) {
    return 20 * std::log10(gain);
}

inline double centsBetween(double fromHertz, double toHertz) {
    return 1200 * std::log2(toHertz / fromHertz);
}

// The frequency of a tone that rises through zero once in each period; 0 without two such crossings.
inline double pitchOf(std::span<const float> signal, int sampleRate = 44100) {
    std::vector<double> crossings;
    for (size_t i = 1; i < signal.size(); ++i) {
        if (signal[i - 1] < 0 && signal[i] >= 0)
            crossings.push_back(i - double{signal[i]} / (signal[i] - signal[i - 1]));
    }
    return crossings.size() < 2
               ? 0
               : sampleRate * (crossings.size() - 1.0) / (crossings.back() - crossings.front());
}

struct Tone {
    double amplitude;
    double rest; // The amplitude of a sine as strong as all else in the signal.
};

// Splits a signal of many periods into a sine of the frequency and the rest.
inline Tone toneAt(std::span<const float> signal, double hertz, int sampleRate = 44100) {
    const auto phasor = [&](size_t i) {
        return std::polar(1.0, 2 * std::numbers::pi * hertz * i / sampleRate);
    };
    const auto size = static_cast<double>(signal.size());
    std::complex<double> tone;
    for (size_t i = 0; i < signal.size(); ++i) {
        const double window = 1 - std::cos(2 * std::numbers::pi * i / size);
        tone += 2 * window * signal[i] / size * std::conj(phasor(i));
    }
    double rest = 0;
    for (size_t i = 0; i < signal.size(); ++i) rest += std::pow(signal[i] - (tone * phasor(i)).real(), 2);
    return {std::abs(tone), std::sqrt(2 * rest / size)};
}

} // namespace fixtures
