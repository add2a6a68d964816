#include "audio/soundbank/samplereader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace audio {
namespace {

constexpr int FractionBits = 32;
constexpr uint64_t OnePoint = uint64_t{1} << FractionBits;
// Leaves a fixed-point position room to step past the end. That is still hours of sound.
constexpr size_t MaxPoints = size_t{1} << 30;

// Four frames at a time, which every 64-bit processor does in one register.
using Floats = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));
using Fractions = uint32_t __attribute__((vector_size(16)));
using PointPairs = uint64_t __attribute__((vector_size(16)));
constexpr size_t Lanes = 4;

// A negative number wraps round, so that adding it subtracts.
uint64_t toFixed(double points) {
    return static_cast<uint64_t>(static_cast<int64_t>(points * OnePoint));
}

float interpolate(float from, float to, uint64_t pos) {
    return from + (to - from) * (static_cast<float>(static_cast<uint32_t>(pos)) / OnePoint);
}

// The two points around each of two positions.
Floats pointsAround(const float* data, uint64_t first, uint64_t second) {
    const auto pairAt = [data](uint64_t pos) {
        uint64_t pair = 0;
        std::memcpy(&pair, data + (pos >> FractionBits), sizeof pair);
        return pair;
    };
    return std::bit_cast<Floats>(PointPairs{pairAt(first), pairAt(second)});
}

// Reads whole groups of frames at a steady step while they lie before `limit`, and returns how many frames.
size_t readSteadily(const float* data, uint64_t pos, uint64_t step, uint64_t limit, std::span<float> out) {
    Fractions fractions = static_cast<uint32_t>(pos) + static_cast<uint32_t>(step) * Fractions{0, 1, 2, 3};
    size_t done = 0;
    for (; done + Lanes <= out.size() && pos + 3 * step < limit; done += Lanes) {
        const Floats early = pointsAround(data, pos, pos + step);
        const Floats late = pointsAround(data, pos + 2 * step, pos + 3 * step);
        const Floats from = __builtin_shufflevector(early, late, 0, 2, 4, 6);
        const Floats to = __builtin_shufflevector(early, late, 1, 3, 5, 7);
        // Halved first, because only signed numbers convert in one instruction.
        const Floats share =
            __builtin_convertvector(std::bit_cast<Ints>(fractions >> 1), Floats) * (2.0F / OnePoint);
        const Floats frames = from + (to - from) * share;
        std::memcpy(&out[done], &frames, sizeof frames);
        pos += Lanes * step;
        fractions += static_cast<uint32_t>(Lanes * step);
    }
    return done;
}

} // namespace

SampleReader::SampleReader(std::span<const float> points, uint32_t loopFrom, uint32_t loopTo)
    : data(points.first(std::min(points.size(), MaxPoints))), loopStart(loopFrom), loopEnd(loopTo),
      loop(loopFrom < loopTo && loopTo <= data.size()) {}

void SampleReader::seek(double distance) {
    if (loop && distance >= loopEnd)
        distance = loopStart + std::fmod(distance - loopStart, loopEnd - loopStart);
    readPos = toFixed(std::clamp(distance, 0.0, static_cast<double>(data.size())));
}

size_t SampleReader::read(std::span<float> out, double step, double stepInc) {
    if (data.empty()) return 0;
    // Before the limit a position has a point on either side and needs no wrapping.
    const uint64_t limit = std::min<uint64_t>(data.size() - 1, loop ? loopEnd : data.size()) * OnePoint;
    const uint64_t advanceInc = toFixed(stepInc);
    uint64_t advance = toFixed(std::max(step, 0.0));
    uint64_t pos = readPos;
    size_t done = 0;
    while (done < out.size()) {
        if (advanceInc == 0 && pos < limit) {
            const size_t frames = readSteadily(data.data(), pos, advance, limit, out.subspan(done));
            done += frames;
            pos += frames * advance;
        }
        for (; done < out.size() && pos < limit; pos += advance, advance += advanceInc) {
            out[done++] = interpolate(data[pos >> FractionBits], data[(pos >> FractionBits) + 1], pos);
        }
        if (done == out.size() || !loop) break;

        if (pos >= loopEnd * OnePoint) {
            pos = loopStart * OnePoint + (pos - loopEnd * OnePoint) % ((loopEnd - loopStart) * OnePoint);
        } else {
            // The loop ends with the data, so its last point leads back to its first.
            out[done++] = interpolate(data.back(), data[loopStart], pos);
            pos += advance;
            advance += advanceInc;
        }
    }
    readPos = pos;
    return done;
}

} // namespace audio
