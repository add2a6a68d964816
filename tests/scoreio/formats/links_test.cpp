/*
 * Tests how ties, slides and hammer-ons are resolved once a score is complete. Each test plays
 * beats into a TestReader, marks links on their source or tied notes, and calls finish, which
 * turns the marks into links on the beats they lead to. The result is flattened to one text per
 * beat, so order, pitch and links are compared at once.
 */
#include <gmock/gmock.h>

#include "support/testreader.h"

namespace {

using namespace scoreio;
using fixtures::TestReader;
using testing::ElementsAre;

// For each beat of the first track its keys, each followed by the links that lead to it.
std::vector<std::string> notesOf(const Score& score) {
    std::vector<std::string> beats;
    for (const Pattern& pattern : score.tracks[0].patterns) {
        for (const Beat& beat : pattern.beats) {
            std::string& text = beats.emplace_back();
            for (int index = 0; index < std::ssize(beat.notes); ++index) {
                EXPECT_EQ(beat.type, "chord");
                // A key is 100 times the string plus the fret: 102 is fret 2 on the second string.
                EXPECT_EQ(beat.notes[index].fret, beat.notes[index].key % 100);
                text += (index > 0 ? " " : "") + std::to_string(beat.notes[index].key);
                for (const Link& link : beat.links) text += link.index == index ? ':' + link.type : "";
            }
        }
    }
    return beats;
}

TEST(Links, ATieHoldsItsNoteThroughTheBeatsOfItsVoice) {
    TestReader reader(1);
    // The 5 sounds through the rest and beside the 102 until the tied beat, whose own fret 0 gives
    // way to 5. The notes 7 and 8 belong to a second voice and neither end the tie nor take it on.
    reader.play({}, 4, {5}).addEffect("vibrato");
    reader.play({}, 4);
    reader.play({}, 4, {-1, 2});
    reader.play({}, 4, {0}).addLinkToNote(0, "tie");
    reader.play({0, 1}, 2, {7});
    reader.play({0, 1}, 2, {8});

    const Score& score = reader.finish();
    EXPECT_THAT(notesOf(score), ElementsAre("5", "7", "5:tie", "102 5:tie", "8", "5:tie"));
    // The held note brings its vibrato along to the last beat.
    EXPECT_EQ(score.tracks[0].patterns[0].beats.back().effects.size(), 1);
}

TEST(Links, ATieThatCannotBeHeldIsStruckAgainAtThePitchOfItsSource) {
    TestReader reader(8);
    // A repeat start begins a new pattern. The tie in bar 2 cannot link back across it, so the
    // note is struck again, but with the 5 of its own voice and not the 9 of the other. Later one
    // empty bar can be bridged, while the two before bar 7 are too many.
    reader.bars[2].repeatStart = true;
    reader.play({0}, 1, {3}).addLinkToNote(0, "tie"); // Nothing comes before it.
    reader.play({1}, 1, {5});
    reader.play({1, 1}, 1, {9});
    reader.play({2}, 1, {0}).addLinkToNote(0, "tie"); // The first of its pattern.
    reader.play({4}, 1, {0}).addLinkToNote(0, "tie"); // Just near enough.
    reader.play({7}, 1, {0}).addLinkToNote(0, "tie"); // Too far.
    EXPECT_THAT(notesOf(reader.finish()), ElementsAre("3", "5", "9", "5", "5:tie", "5"));
}

TEST(Links, SlidesAndHammerOnsMoveToTheNoteThatFollowsAtOnce) {
    TestReader reader(3);
    reader.bars[2].repeatStart = true;
    // The 0 is the index of the note within its beat, not a string: the first string is unused
    // here, so the slide starts from 102 and lands on 104.
    reader.play({0}, 4, {-1, 2}).addLinkToNote(0, "slide");
    reader.play({0}, 4, {0, 4}).addLinkToNote(0, "hopo");
    // A rest follows, so this slide has no target and is dropped.
    reader.play({0}, 4, {1}).addLinkToNote(0, "slide");
    reader.play({0}, 4);
    reader.play({1}, 4, {2})
        .addLinkToNote(0, "slide"); // Ends at the tick of the last note, in another pattern.
    reader.play({2}, 1);
    reader.play({2}, 4);
    reader.play({2}, 4, {3});
    EXPECT_THAT(notesOf(reader.finish()), ElementsAre("102", "0 104:slide", "1:hopo", "", "2", "", "", "3"));
}

} // namespace
