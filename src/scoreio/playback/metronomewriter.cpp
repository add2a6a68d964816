/*
 * Clicks on the beats of each bar in two passes over the expanded score: the first works out each
 * bar's clicks, the second writes them as events into a single track.
 */
#include "scoreio/playback/metronomewriter.h"

#include "scoreio/limits.h"
#include "scoreio/model/ticks.h"

namespace scoreio {
namespace {

constexpr int ClickPreset = 1;
constexpr int ClickVelocity = 127;

struct BarClicks {
    int64_t count = 0;
    int64_t ticks = 0;
};

BarClicks clicksOf(const Bar& bar, int64_t resolution) {
    if (bar.durTicks <= 0) return {};
    const int64_t beatTicks = resolution / TimeSig::parse(bar.timeSig).denominator;
    // Beats shorter than a tick cannot be told apart, so only the bar itself is marked.
    if (beatTicks == 0) return {1, bar.durTicks};
    // Rounds up, so a beat cut short by the bar's end still gets its click: 1000 ticks with beats
    // of 240 give 999 / 240 + 1 = 5.
    return {(bar.durTicks - 1) / beatTicks + 1, beatTicks};
}

} // namespace

void MetronomeWriter::write(Score& score, short accentKey, short beatKey, EventMap& map) {
    score.expand();

    Budget budget(MaxClicks);
    std::vector<BarClicks> bars;
    bars.reserve(score.bars.size());
    // Spends the whole count before the map is changed or an event is allocated; bars keeps the
    // order of score.bars.
    for (const Bar& bar : score.bars) budget.spend(bars.emplace_back(clicksOf(bar, score.resolution)).count);

    map.resolution = score.resolution;
    map.tracks.assign(1, {});
    std::vector<Event>& events = map.tracks.front().events;
    for (int bar = 0; bar < score.getBarCount(); ++bar) {
        const auto [count, ticks] = bars[bar];
        for (int64_t click = 0; click < count; ++click) {
            const int64_t pos = score.bars[bar].posTicks + click * ticks;
            events.emplace_back(PercussionBank, ClickPreset, click == 0 ? accentKey : beatKey, ClickVelocity,
                                static_cast<double>(pos), static_cast<double>(ticks), bar);
        }
    }
}

} // namespace scoreio
