/*
 * Checks how a Beat turns bend and whammy amounts into modifiers with pitch curves, and how beats
 * and notes form the keys that name their lane and string.
 */
#include "scoreio/model/beat.h"

#include <gtest/gtest.h>

namespace {

using namespace scoreio;

// The serialized alter is half the amount given, so 4 becomes 2. A whammy curve runs against its
// amount: 2 dips to -2 and -1 rises to 1, while alter keeps the sign.
TEST(Beat, StandardShapesKeepTheirNameAndFallBackToAPlainCurve) {
    Beat beat;
    beat.addBendToNote(2, "ghostRel", 4);
    beat.addBendToNote(0, "unknown", 1);
    beat.addWhammy("diveHold", 2);
    beat.addWhammy("unknown", -1);
    EXPECT_EQ(beat.serialize()["modifiers"], R"([
        {"type":"bend","subType":"ghostRel","alter":2,"index":2,
         "pitchAlt":[{"pos":0,"val":4},{"pos":0.5,"val":4},{"pos":0.75,"val":0},{"pos":1,"val":0}]},
        {"type":"bend","subType":"unknown","alter":0.5,"index":0,
         "pitchAlt":[{"pos":0,"val":0},{"pos":0.25,"val":1},{"pos":1,"val":1}]},
        {"type":"whammy","subType":"diveHold","alter":1,
         "pitchAlt":[{"pos":0,"val":0},{"pos":0.5,"val":-2},{"pos":1,"val":-2}]},
        {"type":"whammy","subType":"unknown","alter":-0.5,
         "pitchAlt":[{"pos":0,"val":0},{"pos":0.5,"val":1},{"pos":1,"val":0}]}])"_json);
}

// An amount above zero stands, even where the curve climbs higher. For bends, zero or less is
// replaced by the height of the curve: 3 for the second, and 1 for the curve that falls to -1. A
// whammy keeps its negative amount.
TEST(Beat, ABendWithoutAnAmountIsAsHighAsItsCurve) {
    Beat beat;
    beat.addBendToNote(0, "bend", 2, {{0, 0}, {1, 3}});
    beat.addBendToNote(0, "bend", 0, {{0, 3}, {1, 1.5}});
    beat.addBendToNote(0, "bend", -2, {{0, 0}, {1, -1}});
    beat.addWhammy("dive", -2, {{0, 0}, {1, 3}});
    std::vector<float> amounts;
    for (const Modifier& modifier : beat.modifiers) amounts.push_back(modifier.alter);
    EXPECT_EQ(amounts, (std::vector<float>{2, 3, 1, -2}));
}

TEST(Beat, KeysNameTheLaneAndTheString) {
    EXPECT_EQ((Beat{.staveId = 1, .voiceId = 2, .trackIndex = 3}.hash()), "3/1/2");
    // String 0 is a real string; only a note without one falls back to its key.
    EXPECT_EQ((Note{.key = 64, .str = 0}.getStringId(2, 1)), "2/1/0");
    EXPECT_EQ(Note{.key = 64}.getStringId(2, 1), "2/1/64");
}

} // namespace
