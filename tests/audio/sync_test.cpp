/*
 * Checks how audio::Sync converts between seconds, ticks and tempo in ticks per second. Maps are
 * built from points of a time and a tick, and are read between the points, beyond them and by
 * cursor. Damaged or empty data has to give finite numbers too.
 */
#include "audio/sync.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "scoreio/model/syncdata.h"

namespace {

// The defaults give 1920 / 3 = 640 ticks per second, the tempo used after the last point and in
// maps of fewer than two points.
audio::Sync mapOf(std::vector<scoreio::SyncPoint> points, float totalTime = 3, int64_t totalTicks = 1920) {
    scoreio::SyncData data;
    data.points = std::move(points);
    data.totalTime = totalTime;
    data.totalTicks = totalTicks;
    return audio::Sync(data);
}

TEST(Sync, MapsBothWaysBeforeBetweenAndAfterItsPoints) {
    // Points play 0.055 s later than written. Time 0 is therefore 0.055 * 480 = 26.4 ticks before
    // the first one, and 4.555 s is 2 s after the last: 1080 + 2 * 640 = 2360. On a point, the
    // stretch that ends there gives the tempo.
    const auto sync = mapOf({{0, 0}, {2, 960}, {2.5, 1080}});
    const struct {
        double time, tick, tempo;
    } cases[] = {{4.555, 2360, 640}, {0, -26.4, 480},   {0.055, 0, 480},
                 {1.055, 480, 480},  {2.055, 960, 480}, {2.305, 1020, 240}};
    for (const auto& [time, tick, tempo] : cases) {
        EXPECT_NEAR(sync.getTickAtTime(time), tick, 1e-9);
        EXPECT_NEAR(sync.getTimeAtTick(tick), time, 1e-9);
        EXPECT_NEAR(sync.getTempoAtTime(time), tempo, 1e-9);
        EXPECT_NEAR(sync.getTempoAtTick(tick), tempo, 1e-9);
    }
    EXPECT_DOUBLE_EQ(sync.getTimeAtCursor(1), 2.055);
    EXPECT_EQ(sync.getTickAtCursor(1), 960);
    EXPECT_EQ(sync.getTickAtCursor(3), 0);
    EXPECT_EQ(sync.getTempoAtCursor(9), 640);
}

TEST(Sync, IsShiftedOnlyWhenItHasAPoint) {
    EXPECT_DOUBLE_EQ(mapOf({}).getTickAtTime(1), 640);
    // The point moves to 1.055 s, so 0.055 s lies one second before it: 100 - 640 = -540.
    EXPECT_DOUBLE_EQ(mapOf({{1, 100}}).getTickAtTime(0.055), -540);
}

TEST(Sync, PlaysTheTicksBetweenTwoPointsOfOneTimeAtThatTime) {
    const auto sync = mapOf({{0, 0}, {1, 100}, {1, 200}, {2, 300}});
    EXPECT_DOUBLE_EQ(sync.getTimeAtTick(150), 1.055);
    EXPECT_DOUBLE_EQ(sync.getTimeAtTick(250), 1.555);
}

TEST(Sync, GivesFiniteAnswersForAnyData) {
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    const audio::Sync maps[] = {
        mapOf({{1, 0}, {1, 480}}),
        mapOf({{0, 0}, {2, 480}, {1, 960}}),
        mapOf({{0, 480}, {1, 480}}),
        mapOf({{0, 0}, {2, 960}}, 0),
        mapOf({{0, 0}, {0, 0}}, 0, 0),
        mapOf({}, 0),
        mapOf({}, 3, 0),
        mapOf({{0, 0}, {Infinity, 480}}, Infinity),
    };
    for (const audio::Sync& sync : maps) {
        for (const double x : {-10.0, 0.0, 0.055, 1.055, 1.5, 480.0, 5000.0}) {
            // One infinite or NaN term makes the whole sum not finite, so a single check covers
            // all five answers.
            const double sum = sync.getTickAtTime(x) + sync.getTimeAtTick(x) + sync.getTempoAtTime(x) +
                               sync.getTempoAtTick(x) + sync.getTotalTime();
            EXPECT_TRUE(std::isfinite(sum)) << "map " << &sync - maps << " at " << x;
        }
    }
}

} // namespace
