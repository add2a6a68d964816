/*
 * Checks how matched cells of score and recording become sync points. A beat length gives the
 * step, a cell becomes a point with a time and a tick, and the point is then weighed against those
 * already in the list.
 */
#include "autosync/syncpoints.h"

#include "autosync/regionmatcher.h"

#include "support/onsets.h"

#include <gmock/gmock.h>

namespace {

using namespace autosync;

TEST(SyncPoints, StepIsTheNearestNumberOfPulsesAndEvenAboveThree) {
    // Rounding comes before evening up: 4.6 becomes 5 and then 6, not the nearer even 4. A ratio
    // that is not a number gives 1.
    for (const auto& [ratio, step] :
         {std::pair{0.3f, 1}, {2.5f, 3}, {3.6f, 4}, {4.6f, 6}, {6.4f, 6}, {6.6f, 8}, {NAN, 1}}) {
        EXPECT_EQ(stepForBeat(1, 60 / ratio), step) << ratio;
    }
}

TEST(SyncPoints, OnlyTheStartSnapsToAnOnsetShortlyBefore) {
    // At 50 frames a second a beat at 2 s is frame 100. Onset 85 is near enough, while 70 is too
    // early and 105 too late.
    const struct {
        int row;
        float beat;
        std::vector<int> onsets;
        float expected;
    } cases[] = {
        {0, 2, {60, 85, 105}, 1.7f}, {0, 2, {70}, 2}, {0, 2, {105}, 2}, {0, 0.2f, {}, 0.2f}, {1, 2, {85}, 2},
    };
    for (const auto& [row, beat, onsets, expected] : cases) {
        const dspunits::PulseMap pulses{.pulses = {{}, {.time = beat}}};
        const auto point =
            getSyncPointAt({row, 1}, {.step = 6}, {}, *fixtures::fluxWithOnsets(200, onsets), pulses, 20);
        EXPECT_FLOAT_EQ(point.t, expected + 0.02f);
        EXPECT_EQ(point.b, row * 120);
    }
}

TEST(SyncPoints, TicksGoBeyond32Bits) {
    const dspunits::PulseMap pulses{.pulses = {dspunits::PulseData{}}};
    const dspunits::Region region{.firstPulse = 4000, .step = 48};
    // (4000 + 2 * 48) * 2^20 is 2^32, which would wrap to 0 in 32 bits.
    EXPECT_EQ(getSyncPointAt({2, 0}, region, {}, *fixtures::fluxWithOnsets(1, {}), pulses, 1 << 20).b,
              0x1p32f);
}

TEST(SyncPoints, OfTwoCloseOnesTheHeavierStays) {
    const struct {
        scoreio::SyncPoint added;
        std::vector<float> times;
    } cases[] = {
        {{3.2f, 9, 0}, {1, 2, 3, 3.2f}},
        {{3.05f, 9, 1}, {1, 2, 3}},
        {{3.05f, 9, 1.5f}, {1, 2, 3.05f}},
        {{1.5f, 9, 3}, {1, 1.5f}},
    };
    // At equal weight the old point stays. The point at 1.5 s replaces both later ones, of weights
    // 2 and 1, but not the one of weight 5 before it.
    for (const auto& [added, expected] : cases) {
        SyncPoints points{{1, 0, 5}, {2, 1, 2}, {3, 2, 1}};
        addSyncPoint(added, points);
        std::vector<float> times;
        for (const auto& point : points) times.push_back(point.t);
        EXPECT_EQ(times, expected);
    }
}

TEST(SyncPoints, APointOffTheLineAltersTheTempo) {
    // The line climbs 24 ticks a second and reaches 144 at 7 s, so 0.005 s off is tolerated and
    // 0.02 s is not. A single point makes no line to stay on.
    const SyncPoints points{{1, 0}, {3, 48}};
    EXPECT_FALSE(doesPointAlterTempo({7.005f, 144}, points));
    EXPECT_TRUE(doesPointAlterTempo({6.98f, 144}, points));
    EXPECT_TRUE(doesPointAlterTempo({3, 48}, {points[0]}));
}

} // namespace
