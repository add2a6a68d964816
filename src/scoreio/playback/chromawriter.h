#pragma once

// Marks in a grid of pulses the pitch classes that sound in each.

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "scoreio/playback/event.h"
#include "utils/numbers.h"

namespace scoreio {

class ChromaWriter {
public:
    explicit ChromaWriter(int64_t ticksPerPulse) : ticksPerPulse(static_cast<double>(ticksPerPulse)) {}

    void add(std::span<const Event> events) {
        for (const Event& event : events) {
            const int pitchClass = (event.key % PitchClasses + PitchClasses) % PitchClasses;
            const int64_t first = toPulses(event.posTicks);
            spans[pitchClass].emplace_back(first, first + toPulses(event.durTicks));
        }
    }

    // Raises the member `chroma` of the pulses. Overlapping notes are merged, so that a pulse is visited
    // once however many of them sound in it.
    void write(auto& pulses) {
        for (int pitchClass = 0; pitchClass < PitchClasses; ++pitchClass) {
            std::ranges::sort(spans[pitchClass]);
            int64_t pulse = 0;
            for (const auto& [first, end] : spans[pitchClass]) {
                pulse = std::max(pulse, first);
                for (; pulse < std::min<int64_t>(end, std::ssize(pulses)); ++pulse) {
                    mark(pitchClass, pulses[pulse].chroma);
                }
            }
        }
    }

private:
    static constexpr int PitchClasses = 12;
    static constexpr int Fifth = 7;

    // A note marks its own pitch class and, ever more weakly, those one to three fifths above.
    static constexpr std::array<float, 4> FifthWeights = {1, 0.45454547f, 0.20661157f, 0.09391435f};

    static void mark(int pitchClass, std::array<float, PitchClasses>& chroma) {
        for (const float weight : FifthWeights) {
            chroma[pitchClass] = std::max(weight, chroma[pitchClass]);
            pitchClass = (pitchClass + Fifth) % PitchClasses;
        }
    }

    int toPulses(double ticks) const { return utils::truncateTo<int>(ticks / ticksPerPulse); }

    double ticksPerPulse;
    // The first pulse of each note and the pulse after its last.
    std::array<std::vector<std::pair<int64_t, int64_t>>, PitchClasses> spans;
};

} // namespace scoreio
