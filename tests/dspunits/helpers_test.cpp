/*
 * Checks three groups of small helpers against values worked out by hand. The window functions
 * fill a span and return the sum of its weights, the frame size lookup rounds a limit down to a
 * listed size, and the tempo helpers compare tempos without regard to octaves.
 */
#include "dspunits/bpmoctaves.h"
#include "dspunits/framesizes.h"
#include "dspunits/windows.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace dspunits;
using testing::FloatNear;
using testing::Pointwise;

TEST(Windows, AreSymmetricAndAnswerTheirSum) {
    std::vector<float> window(5);
    EXPECT_NEAR(createHannWindow(window), 2, 1e-6);
    EXPECT_THAT(window, Pointwise(FloatNear(1e-6), {0.0, 0.5, 1.0, 0.5, 0.0}));
    createHammingWindow(window);
    EXPECT_THAT(window, Pointwise(FloatNear(1e-6), {0.08, 0.54, 1.0, 0.54, 0.08}));
    // A window of one value has no width to divide by, yet must give the edge weight 0.08 and not
    // NaN.
    EXPECT_NEAR(createHammingWindow(std::span(window).first(1)), 0.08, 1e-6);
}

TEST(FrameSizes, AreLookedUpFromAbove) {
    EXPECT_TRUE(std::ranges::is_sorted(frameSizes, {}, &FrameSizeInfo::size));
    // Limits between two sizes take the smaller one, so 8000 gives 7920. Limits below the list
    // give 1, its smallest size.
    const std::pair<int, int> cases[] = {{-5, 1},      {1, 1},       {32, 30},
                                         {7920, 7920}, {8000, 7920}, {10000000, 720720}};
    for (const auto& [limit, size] : cases) EXPECT_EQ(getFrameSizeBelow(limit), size);
}

TEST(BpmOctaves, AreFoldedOut) {
    // 400 is halved twice to 100. 160 becomes 80, so the upper bound lies outside the range. Zero,
    // negative and infinite tempos give 0.
    const std::pair<float, float> cases[] = {{50, 100}, {400, 100}, {160, 80},
                                             {0, 0},    {-1, 0},    {INFINITY, 0}};
    for (const auto& [bpm, folded] : cases) EXPECT_EQ(normalizeBpm(bpm, 80, 160), folded);

    EXPECT_EQ(bpmLogDiffNormalized(120, 60), 0);
    EXPECT_EQ(bpmLogDiffNormalized(90, 120), std::log2(0.75f));
    EXPECT_EQ(bpmLogDiffNormalized(0, 120), 1);
    EXPECT_EQ(bpmLogDiffNormalized(120, 0), 1);
    EXPECT_EQ(bpmLogDiffNormalized(-120, 60), 1);
}

} // namespace
