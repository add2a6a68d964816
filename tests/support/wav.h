#pragma once

// WAV files made of interleaved samples. TempDir::write puts one on disk.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

namespace fixtures {

enum class WavFormat { Int16, Float32 };

// Floats come back from the file exactly as they went in.
inline std::string wavFile(std::span<const float> samples, int channels = 1, int sampleRate = 44100,
                           WavFormat format = WavFormat::Float32) {
    std::string file;
    const auto put = [&file](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file += static_cast<char>(value >> 8 * i);
    };
    const bool isFloat = format == WavFormat::Float32;
    const int width = isFloat ? 4 : 2;

    file += "RIFF";
    put(36 + samples.size() * width, 4);
    file += "WAVEfmt ";
    put(16, 4);
    put(isFloat ? 3 : 1, 2);
    put(channels, 2);
    put(sampleRate, 4);
    put(sampleRate * channels * width, 4);
    put(channels * width, 2);
    put(8 * width, 2);
    file += "data";
    put(samples.size() * width, 4);
    for (const float sample : samples) {
        put(isFloat ? std::bit_cast<uint32_t>(sample)
                    : std::clamp(std::lround(sample * 32768), -32768L, 32767L),
            width);
    }
    return file;
}

} // namespace fixtures
