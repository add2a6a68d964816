/*
 * Checks the order in which bars are played once repeats, numbered endings and jump directions are
 * unrolled. A short string of marks becomes the bars of a TestReader, and after finish() the
 * sectionIndex of the resulting bars is read back as a string of digits. Further tests look at the
 * pattern references and section names of an unrolled score, and at input whose unrolling would
 * grow too large and must end in a ScoreIOErr.
 */
#include <gmock/gmock.h>

#include "support/testreader.h"
#include "utils/textutils.h"

namespace {

using namespace scoreio;
using enum DirectionType;
using fixtures::TestReader;

// Bars are separated by blanks. "[" opens a repeat, each "]" goes back once, and digits are ending numbers.
struct Piece {
    std::string bars;
    std::vector<std::pair<DirectionType, int>> directions;
    std::string order;
};

// The written index of a bar goes into sectionIndex before finish(), so a bar that is played again
// still tells where it came from. An index adds one digit up to 9, so a piece needs ten bars or
// fewer for its order to be readable.
std::string orderOf(const Piece& piece) {
    const std::vector<std::string> marks = utils::split(piece.bars, ' ');
    TestReader reader(marks.size());
    for (size_t index = 0; index < marks.size(); ++index) {
        Bar& bar = reader.bars[index];
        bar.sectionIndex = static_cast<int>(index);
        for (const char mark : marks[index]) {
            if (mark == '[') bar.repeatStart = true;
            // "]]" counts to 2, which means three passes: ". [ ]] ." plays bars 1 and 2 three
            // times and gives 01212123.
            if (mark == ']') ++bar.repeatCount;
            if (std::isdigit(mark)) bar.altEndings.push_back(mark - '0');
        }
        bar.altCount = static_cast<int>(bar.altEndings.size());
    }
    for (const auto& [type, bar] : piece.directions) reader.addDirection(type, bar);

    std::string order;
    for (const Bar& bar : reader.finish().bars) order += std::to_string(bar.sectionIndex);
    return order;
}

TEST(PlayOrder, FollowsRepeatsEndingsAndJumps) {
    // In "[ 12] 3" the middle bar serves passes 1 and 2, and pass 3 skips it for the last bar: 01,
    // 01, 02. In "[ 1] 3" no bar has ending 2, so the second pass plays bar 0 alone: 01, 0, 02. A
    // Coda at bar 7 of three bars leaves nothing to play after the jump, while a DaSegno without a
    // Segno is passed over.
    const std::vector<Piece> pieces{
        {". [ ]] .", {}, "01212123"},
        {". ] .", {}, "01012"},
        {"[ ] . ]", {}, "0101230123"},
        {"[ [ ] .", {}, "0120123"},
        {"[ . 1] 2 .", {}, "0120134"},
        {"[ 12] 3", {}, "010102"},
        {"[ 1] 3", {}, "01002"},
        {"[ 1] 2] 3", {}, "010203"},
        {". 1 .", {}, "012"},
        {". . . . .", {{Fine, 2}, {DaCapoAlFine, 4}}, "01234012"},
        {". . . . .", {{Segno, 1}, {DaCoda, 2}, {DaSegnoAlCoda, 3}, {Coda, 4}}, "0123124"},
        {". . . .", {{DaDoubleCoda, 0}, {DaCapoAlDoubleCoda, 1}, {DoubleCoda, 3}}, "0103"},
        {". . . .", {{Segno, 2}, {SegnoSegno, 0}, {DaSegnoSegno, 2}, {DaSegno, 3}}, "012320123"},
        {". . .", {{Fine, 1}}, "01"},
        {". . .", {{DaCoda, 0}, {Coda, 2}}, "02"},
        {". . .", {{DaCoda, 0}, {Coda, 7}}, "0"},
        {". . .", {{DaSegno, 1}}, "012"},
        // Repeats are taken again after a jump, and signs inside one wait until it is over.
        {"[ ] .", {{DaCapo, 2}}, "0101201012"},
        {"[ ] .", {{Fine, 1}}, "0101"},
    };
    for (const Piece& piece : pieces) EXPECT_EQ(orderOf(piece), piece.order) << piece.bars;
}

// Bars are played as 0 1 2 1 2 3 4 4, at 48 ticks each.
TEST(PlayOrder, AReferenceRunsOnUntilPlayLeavesItsPattern) {
    TestReader reader(5);
    reader.bars[1].repeatStart = true;
    reader.bars[1].section = "Verse";
    reader.bars[2].repeatCount = 1;
    reader.bars[3].section = "Chorus";
    reader.addDirection(Segno, 4);
    reader.addDirection(DaSegno, 4);

    const Score& score = reader.finish();
    std::vector<std::array<int64_t, 4>> refs;
    for (const PatternRef& ref : score.tracks[0].patternRefs) {
        refs.push_back({ref.ref, ref.posTicks, ref.startTicks, ref.durTicks});
    }
    // The repeat stays inside pattern 1, so one reference of 192 ticks covers both passes of its
    // 96. The jump back to bar 4 breaks the run in pattern 2 and needs a second reference, which
    // starts 48 ticks into it.
    EXPECT_EQ(refs, (decltype(refs){{0, 0, 0, 48}, {1, 48, 0, 192}, {2, 240, 0, 96}, {2, 336, 48, 48}}));

    std::string sections;
    for (const Bar& bar : score.bars) sections += bar.section + '|';
    // A section name appears on the first pass only; the second time round bar 1 has none.
    EXPECT_EQ(sections, "|Verse||||Chorus|||");
}

TEST(PlayOrder, RefusesToUnrollWithoutEnd) {
    TestReader endless(1);
    endless.bars[0].repeatCount = 2'000'000'000;
    EXPECT_THROW(endless.finish(), ScoreIOErr);

    // This one plays no bar while it goes round.
    TestReader silent(1);
    silent.bars[0].altCount = -1;
    silent.bars[0].repeatCount = 2'000'000'000;
    EXPECT_THROW(silent.finish(), ScoreIOErr);

    TestReader crowded(1);
    crowded.bars[0].repeatCount = 10'000;
    // These beats have no length, yet about ten thousand passes over a thousand of them make ten
    // million.
    for (int beat = 0; beat < 1000; ++beat) crowded.play({}, 0, {0});
    EXPECT_THROW(crowded.finish(), ScoreIOErr);

    TestReader wide(1000, 1000);
    // Each bar plays twice, so 2000 bars across 1000 tracks come to two million.
    for (Bar& bar : wide.bars) bar.repeatCount = 1;
    EXPECT_THROW(wide.finish(), ScoreIOErr);
}

} // namespace
