/*
 * Tests how onsets are found: SpectralFlux turns frames into a curve of rises, and peaks are
 * picked from such a curve. The picker is compared with a brute force search over noise. The flux
 * is fed curves whose peaks are known, after which its peaks are looked up by frame.
 */
#include "dspunits/onsets/spectralflux.h"

#include "support/collector.h"
#include "support/signals.h"

#include <gmock/gmock.h>

namespace {

using namespace dspunits;
using namespace fixtures;
using Positions = std::vector<int64_t>;

// One rising value per frame makes the flux equal to its steps.
void feedCurve(SpectralFlux& flux, const Values& curve) {
    float level = 0;
    for (const float value : curve) flux.receive(Values{level += value});
}

TEST(PeakPickerUnit, FindsEveryValueThatTopsItsWindow) {
    const Signal values = noise(500);
    for (const auto& [window, lag] : {std::pair(1, 0), {5, 2}, {7, 1}, {21, 10}}) {
        Positions expected;
        for (auto first = values.begin(); first + window <= values.end(); ++first) {
            // max_element returns the first of equal values, so a tie counts for the earlier
            // position. The candidate sits lag values into the window and must also exceed the
            // threshold.
            const bool isPeak = std::max_element(first, first + window) == first + lag && first[lag] > 0.3f;
            if (isPeak) expected.push_back(first + lag - values.begin());
        }
        PeakPickerUnit picker(window, lag);
        picker.threshold = 0.3f;
        // These values must leave no trace after the reset: the expected positions count from the
        // first value received after it.
        picker.receive(Values(10, 9));
        picker.reset();
        Collector out(picker);
        picker.receive(values);
        EXPECT_EQ(out.peakPositions, expected) << window;

        ASSERT_EQ(picker.peaks.size(), expected.size());
        picker.sortPeaks(true);
        EXPECT_GT(picker.peaks.front().value, picker.peaks.back().value);
        picker.sortPeaks(false);
        EXPECT_LT(picker.peaks.front().value, picker.peaks.back().value);
    }
}

TEST(SpectralFlux, AveragesTheRises) {
    SpectralFlux flux(4);
    // Each result is the mean rise over the two bins, with falls counted as zero. The first frame
    // rises from silence, (2 + 4) / 2 = 3, and the second gives (3 + 0) / 2 = 1.5. NaN adds no
    // rise, which leaves 1 / 2. The last 0 is the slot not yet filled.
    feed(flux, {{2, 4}, {5, 1}, {NAN, 2}});
    EXPECT_THAT(flux.getValues(), testing::ElementsAre(3, 1.5, 0.5, 0));
}

TEST(SpectralFlux, KeepsThePeaksOfItsCurve) {
    // Peaks three frames apart are both kept, but of two that are two frames apart the higher one
    // wins. A plateau counts once, at its first frame, and a flat curve has no peak. The curves
    // are shorter than the capacity of 20, so peaks must show up without the flux being full.
    const std::pair<Values, Positions> cases[] = {
        {{0, 0, 0, 0, 0, 0.3, 0, 0, 0.2, 0, 0}, {5, 8}},
        {{0, 0, 0, 0, 0, 0.3, 0, 0.2, 0, 0, 0}, {5}},
        {{0, 0, 0, 0, 0, 0.3, 0, 0.4, 0, 0, 0}, {7}},
        {{0, 0, 0, 0, 0, 0.25, 0.25, 0, 0, 0}, {5}},
        {{0.5, 0.2, 0.1, 0, 0}, {0}},
        {{0.2, 0.5, 0.1, 0, 0}, {1}},
        {{0, 0.2, 0.5, 0, 0}, {2}},
        {Values(10, 0.05), {}},
    };
    for (const auto& [curve, peaks] : cases) {
        SpectralFlux flux(20);
        feedCurve(flux, curve);
        EXPECT_EQ(flux.getPeakFrames(), peaks) << testing::PrintToString(curve);
    }
}

TEST(SpectralFlux, LooksUpPeaksInAnyOrder) {
    SpectralFlux flux(30);
    EXPECT_EQ(flux.peakNearFrame(5), -1);
    EXPECT_EQ(flux.peakBeforeFrame(5), -1);
    Values curve(30);
    curve[10] = curve[20] = 1;
    feedCurve(flux, curve);

    // Frame 15 is as far from 10 as from 20, and its answer depends on the lookup before it: 10
    // after frame 14, 20 after frame 16. The order of these pairs therefore matters.
    for (const auto& [frame, peak] : {std::pair(14, 10), {15, 10}, {16, 20}, {15, 20}, {0, 10}}) {
        EXPECT_EQ(flux.peakNearFrame(frame), peak) << frame;
    }
    // A peak at the frame itself counts. Frame 5 has no peak before it and gets the first one, 10,
    // since -1 is kept for a curve without peaks.
    for (const auto& [frame, peak] : {std::pair(25, 20), {19, 10}, {20, 20}, {5, 10}}) {
        EXPECT_EQ(flux.peakBeforeFrame(frame), peak) << frame;
    }
}

} // namespace
