#include "scoreio/playback/pulsewriter.h"

#include <algorithm>
#include <utility>

#include "scoreio/budget.h"
#include "scoreio/model/ticks.h"
#include "scoreio/playback/eventwriter.h"

namespace scoreio {
namespace {

constexpr int PitchClasses = 12;
constexpr int Fifth = 7;

// A note marks its own pitch class and, ever more weakly, those one to three fifths above.
constexpr std::array<float, 4> FifthWeights = {1, 0.45454547f, 0.20661157f, 0.09391435f};

// The grid keeps every factor 2 of the resolution and one factor 3, for triplets.
int64_t ticksPerPulse(int64_t resolution) {
    if (resolution <= 0) return 1;
    while (resolution % 2 == 0) resolution /= 2;
    return resolution % 3 == 0 ? resolution / 3 : resolution;
}

void writeTimes(const Score& score, PulseMap& map) {
    double wholeNote = secondsPerWholeNote(DefaultTempo);
    Region region;
    for (const Bar& bar : score.bars) {
        if (bar.setsTempo() && secondsPerWholeNote(bar.bpm) != wholeNote) {
            wholeNote = secondsPerWholeNote(bar.bpm);
            if (&bar != &score.bars.front()) map.addRegion() = region;
            region.firstPulse = region.endPulse;
            region.startTime = region.endTime;
        }
        const int64_t room = std::ssize(map.pulses) - region.endPulse;
        const int64_t count = std::min(TimeSig::parse(bar.timeSig).barTicks(map.resolution), room);
        if (count == 0) continue;

        const auto pulsesPerWhole = static_cast<double>(map.resolution);
        for (int64_t i = 0; i < count; ++i) {
            map.pulses[region.endPulse + i].time =
                region.endTime + static_cast<double>(i) / pulsesPerWhole * wholeNote;
        }
        region.endPulse += count;
        region.endTime += static_cast<double>(count) / pulsesPerWhole * wholeNote;
    }
    map.addRegion() = region;
    map.totalTime = region.endTime;
}

// The first pulse of a note and the pulse after its last.
using PulseSpan = std::pair<int64_t, int64_t>;

// Overlapping notes are merged, so that a pulse is visited once however many of them sound in it.
void writePitchClass(int pitchClass, std::vector<PulseSpan>& spans, PulseMap& map) {
    std::ranges::sort(spans);
    int64_t pulse = 0;
    for (const auto& [first, end] : spans) {
        pulse = std::max(pulse, first);
        for (; pulse < std::min<int64_t>(end, std::ssize(map.pulses)); ++pulse) {
            int marked = pitchClass;
            for (const float weight : FifthWeights) {
                float& value = map.pulses[pulse].chroma[marked];
                value = std::max(value, weight);
                marked = (marked + Fifth) % PitchClasses;
            }
        }
    }
}

void writeChroma(Score& score, PulseMap& map) {
    EventMap events;
    EventWriter::write(score, events);

    const auto toPulses = [&](double ticks) {
        return static_cast<int64_t>(ticks / static_cast<double>(map.pulseLength));
    };
    std::array<std::vector<PulseSpan>, PitchClasses> spans;
    for (int track = 0; track < score.getTrackCount(); ++track) {
        if (score.getTrackType(track) == "drum") continue;
        for (const Event& event : events.tracks[track].events) {
            const int pitchClass = (event.key % PitchClasses + PitchClasses) % PitchClasses;
            const int64_t first = toPulses(event.posTicks);
            spans[pitchClass].emplace_back(first, first + toPulses(event.durTicks));
        }
    }
    for (int pitchClass = 0; pitchClass < PitchClasses; ++pitchClass)
        writePitchClass(pitchClass, spans[pitchClass], map);
}

} // namespace

void PulseWriter::write(Score& score, PulseMap& map) {
    const int64_t pulseLength = ticksPerPulse(score.resolution);
    const int64_t count = std::max<int64_t>(score.getTotalTicks(), 0) / pulseLength;
    Budget().spend(count);

    map = PulseMap(score.resolution / pulseLength);
    map.pulseLength = pulseLength;
    map.pulses.resize(count);
    writeTimes(score, map);
    writeChroma(score, map);
}

} // namespace scoreio
