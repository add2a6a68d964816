/*
 * Checks how a score becomes a pulse map and how that map becomes a self-similarity matrix. The
 * first three tests build a score with ScoreBuilder and read the pulses, regions and chroma that
 * mapOf returns. The last two fill a PulseMap by hand, to reach odd event positions and quiet
 * levels directly.
 */
#include "autosync/pulsemap.h"

#include "autosync/ssm.h"

#include "support/scorebuilder.h"
#include "support/throwstext.h"

namespace {

using dspunits::Region;
using fixtures::ScoreBuilder;
using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

dspunits::PulseMap mapOf(ScoreBuilder& builder) {
    scoreio::Score score = builder.build();
    return autosync::getPulseMapFromScore(score);
}

TEST(ScorePulses, DivideAWholeNoteAsFinelyAsTheResolutionAllows) {
    // The expected count is the greatest common divisor of the resolution and 48: 120 gives 24,
    // 100 gives 4 and 45 gives 3.
    for (const auto& [resolution, pulses] :
         {std::pair{48, 48}, {96, 48}, {960, 48}, {100, 4}, {120, 24}, {45, 3}}) {
        EXPECT_EQ(mapOf(ScoreBuilder(resolution).bars(1)).totalFrames, pulses) << resolution;
    }
    scoreio::Score score = ScoreBuilder().bars(20).build();
    score.resolution = 0;
    EXPECT_TRUE(autosync::getPulseMapFromScore(score).pulses.empty());
}

TEST(ScorePulses, FormARegionForEachTempoThatLasts20Seconds) {
    EXPECT_TRUE(mapOf(ScoreBuilder().bars(19, "2/4")).regions.empty());

    ScoreBuilder builder(960);
    // A bar of 4/4 has 48 pulses, so twenty bars end at pulse 960 and the two of 6/8 at 1032,
    // after 43 seconds. The five bars at 60 last 5 seconds and get no region, which leaves the gap
    // up to 1092.
    builder.bars(10).bars(10, "4/4", 120).bars(2, "6/8", 120).bars(5, "1/4", 60).bars(8, "4/4", 80);
    const dspunits::PulseMap map = mapOf(builder);
    EXPECT_THAT(map.regions,
                ElementsAre(Region{0, 0, 480, 20, 120, 1, 2}, Region{480, 20, 1032, 43, 120, 1, 1.5f},
                            Region{1092, 48, 1476, 72, 80, 1, 1}));
    EXPECT_FLOAT_EQ(map.timeAt(1032 + 18), 44.5f);
    EXPECT_FLOAT_EQ(map.pulses.back().duration, 3.0f / 48);
}

TEST(ScorePulses, HoldThePitchedNotesAndTheirFifths) {
    ScoreBuilder builder(192);
    builder.bars(1).track("drum").play({35, 99}, 1);
    builder.track().play({60}, 2);
    builder.play({62}, 64);
    builder.track().rest(4);
    builder.play({67}, 4);
    const dspunits::PulseMap map = mapOf(builder);

    const auto isNear = [](const std::array<float, 12>& chroma) {
        return Pointwise(FloatNear(1e-3), chroma);
    };
    // A fifth up counts 0.455 of the note before it: C 1, G 0.455, D 0.207, A 0.094.
    EXPECT_THAT(map.pulses[11].chroma, isNear({1, 0, 0.207f, 0, 0, 0, 0, 0.455f, 0, 0.094f}));
    // Where notes overlap the larger value stays, not the sum, so G is 1 and not 1.455.
    EXPECT_THAT(map.pulses[12].chroma, isNear({1, 0, 0.455f, 0, 0.094f, 0, 0, 1, 0, 0.207f}));
    EXPECT_THAT(map.pulses[24].chroma, isNear({})) << "A note shorter than a pulse";
    EXPECT_EQ(std::pair(map.lowestKey, map.highestKey), std::pair(60, 67));
}

TEST(ScorePulses, TakeEventsOutsideTheKeysAndTheScore) {
    dspunits::PulseMap map{.pulses = {2, dspunits::PulseData{}}};
    // Key -13 folds to class 11 and key 300 to class 0.
    const scoreio::Event events[] = {{0, 1, -13, 90, -5, 6, 0}, {0, 1, 300, 90, 1, 1e30, 0}};
    autosync::writePulseMapTrack(events, 1, map);
    EXPECT_EQ(map.pulses[0].chroma[11], 1);
    EXPECT_EQ(map.pulses[1].chroma[0], 1);
}

TEST(SSMFromPulseMap, AveragesEachStepAndDoesNotBlowUpQuietOnes) {
    dspunits::PulseMap map;
    for (const float level : {9.0f, 4.0f, 2.0f, 0.1f, 0.0f, 9.0f}) map.pulses.push_back({.chroma = {level}});
    // Pulses 1 and 2 average 3, pulses 3 and 4 average 0.05, and pulse 5 fills no step. The quiet
    // step is divided by 0.25 instead of its own peak.
    const auto matrix = autosync::getSSMFromPulseMap(map, {.firstPulse = 1, .endPulse = 6, .step = 2});
    EXPECT_EQ(matrix->getMaxFrames(), 2);
    EXPECT_FLOAT_EQ(matrix->cellAt(0, 1), (1 - 0.05f / 0.25f) / 12);
}

} // namespace
