/*
 * Checks the units that turn a spectrum with ten sub-bins a note into twelve pitch classes, first
 * one at a time and then through Chromogram. outputOf connects a Collector to a unit, sends one
 * frame and returns what comes out. Chromogram needs its sample rate before it can take a frame.
 */
#include "dspunits/chroma/chromogram.h"
#include "dspunits/chroma/normalizerunit.h"
#include "dspunits/chroma/quantizerunit.h"

#include "support/collector.h"
#include "support/throwstext.h"

#include <cmath>
#include <numeric>

namespace {

using namespace dspunits;
using namespace fixtures;
using testing::Each;
using testing::FloatNear;
using testing::Pointwise;

// The unit is used up afterwards, because it still points to the collector.
Values outputOf(Unit&& unit, const Values& frame) {
    Collector out(unit);
    unit.receive(frame);
    return out.frames.at(0);
}

Values ramp(size_t size) {
    Values values(size);
    std::iota(values.begin(), values.end(), 0);
    return values;
}

TEST(PincherUnit, LetsTheEarlierPeakKeepASharedNeighbourhood) {
    const Values frame{0.1, 0.2, 0.4, 1, 0.6, 0.3, 0.8, 0.5, 0.2, 0.1};
    // Both peaks are doubled, their direct neighbours keep their values and the rest is cleared.
    // Index 5 is next to the second peak but also within two of the first, so it becomes 0.
    EXPECT_THAT(outputOf(PincherUnit(5), frame),
                Pointwise(FloatNear(1e-6), Values{0, 0, 0.4, 2, 0.6, 0, 1.6, 0.5, 0, 0}));
    // A window of 15 does not fit into ten values.
    EXPECT_THAT(outputOf(PincherUnit(15), frame), Each(0));
}

TEST(PitchPickerUnit, AveragesTheInnerSubBins) {
    Values frame(1280, 100);
    // Note 69 has sub-bins 690 to 699. The outer four hold 100 and are ignored, and (5 * 1 + 7) /
    // 6 is 2.
    std::fill_n(frame.begin() + 692, 6, 1);
    frame[697] = 7;
    EXPECT_EQ(outputOf(PitchPickerUnit(), frame)[69], 2);
    EXPECT_THAT(outputOf(PitchPickerUnit(), Values(100, 1)), Each(0));
}

TEST(ChromaUnit, FoldsOnlyTheNotesThatTheFrameHolds) {
    Values notes = ramp(128);
    notes[100] = NAN;
    // Classes count from the first note, so class 1 of the notes 25 to 48 holds 26 and 38.
    EXPECT_FLOAT_EQ(outputOf(ChromaUnit(25, 49), notes)[1], (26 + 38) / 24.0f);
    // Note 135 is past the frame, yet the sum is still divided by all 36 notes of the range.
    EXPECT_FLOAT_EQ(outputOf(ChromaUnit(110, 146), notes)[1], (111 + 123) / 36.0f);
    EXPECT_FLOAT_EQ(outputOf(ChromaUnit(-5, 19), notes)[1], 8 / 24.0f);
    EXPECT_THAT(outputOf(ChromaUnit(140, 128), notes), Each(0));
    EXPECT_THAT([&] { outputOf(ChromaUnit(96, 108), notes); }, throwsText("found NaN in ChromaUnit"));
}

TEST(NormalizerUnit, FollowsItsRule) {
    const struct {
        NormType type;
        float threshold;
        Values input;
        Values expected;
    } cases[] = {
        {NormType::Euclidean, 0, {3, 4}, {1.2, 1.6}},
        {NormType::Euclidean, 0, {0, 0, 0, 0}, {0.5, 0.5, 0.5, 0.5}},
        {NormType::Sum, 0, {1, 3}, {0.5, 1.5}},
        {NormType::Sum, 4, {1, 3, 0, 0}, {0.5, 0.5, 0.5, 0.5}},
        {NormType::AboveMean, 0.1, {0, 0, 3, 5}, {0, 0, 1, 2}},
        {NormType::AboveMean, 0, {0, 0}, {0, 0}},
        {NormType::Range, 0.25, {1, 1.1, 1.2}, {0, 0.8, 1.6}},
        {NormType::Range, 0.25, {3, 1, 2}, {2, 0, 1}},
        {NormType::Range, 0, {1, 1}, {0, 0}},
        {NormType::Binary, 0.5, {0.4, 0.5}, {0, 2}},
    };
    for (const auto& [type, threshold, input, expected] : cases) {
        NormalizerUnit unit(type);
        unit.threshold = threshold;
        // Expected values include this factor. Four zeros become 2 / 4 each, as does a sum that
        // does not exceed its threshold. A range of 0.2 is below the threshold 0.25 and is divided
        // by that instead: 0.1 / 0.25 * 2 is 0.8.
        unit.scale = 2;
        EXPECT_THAT(outputOf(std::move(unit), input), Pointwise(FloatNear(1e-5), expected));
    }
    EXPECT_THAT(
        [] {
            outputOf(NormalizerUnit(NormType::Binary), {1, NAN});
        },
        throwsText("found NaN in NormalizerUnit"));
}

TEST(QuantizerUnit, TakesTheLevelOfTheFirstThresholdAbove) {
    // 0.04 still gives 0, while 0.05 already gives 0.25.
    EXPECT_EQ(outputOf(QuantizerUnit(), {0.04, 0.05, 0.12, 0.3}), (Values{0, 0.25, 0.5, 1}));
}

TEST(Chromogram, StoresThePitchClassesOfEachFrame) {
    // One frame more than maxFrames, which must not raise an error.
    Frames frames(3, Values(1280));
    frames[0][10 * 69 + 5] = 18;
    frames[1][10 * 36 + 5] = 18;
    Chromogram chromogram({.firstNote = 24, .lastNote = 96, .maxFrames = 2});
    EXPECT_THAT([&] { feed(chromogram, frames); }, throwsText("Invalid sample rate"));
    chromogram.initSampleRate(44, 44100);
    feed(chromogram, frames);

    for (const auto& [frame, pitchClass] : {std::pair(0, 9), {1, 0}}) {
        Values expected(12);
        // One sub-bin of 18 averages to 3 over the inner six, and the range from 24 to 96 divides
        // that by its 72 notes.
        expected[pitchClass] = 2 * 18.0f / 6 / 72;
        EXPECT_THAT(Collector::copyOf(chromogram.chromaAt(frame)), Pointwise(FloatNear(1e-6), expected));
    }
}

} // namespace
