/*
 * Exercises the workspace format from both sides: scores written and read back whole or as header
 * only, damaged bytes, lists beyond the value limit, and beats stored out of order. Writer::pack()
 * wraps arbitrary JSON text in a valid container, so a test can reach the parser with content that
 * a Score would never produce. The fixture's tryToRead() turns the outcome of a read into an error
 * and its log for comparison.
 */
#include <gmock/gmock.h>

#include "scoreio/formats/vld/format.h"
#include "scoreio/formats/vld/writer.h"
#include "scoreio/scoreio.h"
#include "support/scorebuilder.h"
#include "support/tempdir.h"

namespace {

using namespace scoreio;
using testing::HasSubstr;

class WorkspaceFile : public testing::Test {
protected:
    // The error that reading these bytes gives, and what it logs.
    std::pair<ScoreIOErr, std::string> tryToRead(const std::string& bytes) {
        ScoreIOErr error = ScoreIOErr::None;
        // The exception is caught before the capture ends, so standard output is restored for
        // failing reads too.
        testing::internal::CaptureStdout();
        try {
            Score score;
            readScore(dir.write("score", bytes), score);
        } catch (const ScoreIOErr thrown) {
            error = thrown;
        }
        return {error, testing::internal::GetCapturedStdout()};
    }

    fixtures::TempDir dir;
};

// Overwrites the length that follows the magic bytes and leaves the packed data alone. The string
// must be at least as long as the magic and the eight bytes of the length.
std::string withLength(std::string file, uint64_t length) {
    std::memcpy(&file[WorkspaceMagic.size()], &length, sizeof length);
    return file;
}

TEST_F(WorkspaceFile, ReadsBackWhatWasWritten) {
    fixtures::ScoreBuilder builder;
    builder.bars(1000, "3/4", 90).track("lead");
    // Three quarters to a bar fill the 1000 bars of 3/4 exactly.
    for (int beat = 0; beat < 3000; ++beat) builder.play({60, 64}, 4);
    Score written = builder.build();
    written.info.title = "Waltz";
    written.tracks[0].layout.chordsRef = 3;
    written.settings["zoom"] = 2;
    writeScore(dir.path("score"), written);

    Score full;
    readScore(dir.path("score"), full);
    // Reading records the version found in the file as prevVersion, which a newly built score does
    // not have yet.
    written.prevVersion = Score::CurrentVersion;
    // EXPECT_TRUE keeps a failure from printing two very long texts.
    EXPECT_TRUE(full.str() == written.str());

    Score header;
    readScoreInfo(dir.path("score"), header);
    EXPECT_EQ(header.info.title, "Waltz");
    EXPECT_TRUE(header.bars.empty() && header.tracks.empty() && header.settings.empty());
}

TEST_F(WorkspaceFile, RefusesWhatIsDamaged) {
    using enum ScoreIOErr;
    const std::string text = R"({"version":1.1})";
    const std::string good = Writer::pack(text);
    // The declared length is an upper bound: the largest possible value still reads, but one byte
    // less than the text fails. An empty expected line matches any log. The list of 100,000
    // opening brackets must end as a parse error however deep it nests.
    const std::vector<std::tuple<std::string, ScoreIOErr, std::string>> cases{
        {withLength(good, ~uint64_t{0}), None, ""},
        {withLength(good, text.size() - 1), Read, "Failed to uncompress vld file at " + dir.path("score")},
        {good.substr(0, good.size() - 1), Read, "Failed to uncompress"},
        {good.substr(0, WorkspaceHeaderSize), Read, "Failed to uncompress"},
        {good.substr(0, WorkspaceHeaderSize - 1), Read, ""},
        {good.substr(0, 9), Version, "Unsupported score version."},
        {Writer::pack("{}"), Read, "Failed to parse JSON contents of vld file at "},
        {Writer::pack("[1.1]"), Read, "Failed to parse"},
        {Writer::pack(std::string(100'000, '[')), Read, "Failed to parse"},
    };
    for (const auto& [bytes, error, line] : cases) {
        EXPECT_THAT(tryToRead(bytes), testing::Pair(error, HasSubstr(line)));
    }
}

TEST_F(WorkspaceFile, NeitherReadsNorWritesListsThatWouldExhaustMemory) {
    std::string entries;
    // With the final 0 the list holds one value more than MaxWorkspaceValues.
    for (uint64_t i = 0; i < MaxWorkspaceValues; ++i) entries += "0,";
    EXPECT_EQ(tryToRead(Writer::pack(R"({"version":1.1,"bars":[)" + entries + "0]}")).first,
              ScoreIOErr::Read);

    Score score;
    // The same text as a title is a single value and saves without trouble, since the limit counts
    // values and not bytes.
    score.info.title = entries;
    writeScore(dir.path("saved"), score);
    // The tuning alone reaches the limit, and the other fields of the score take it past.
    score.tracks.emplace_back().staves.emplace_back().tuning.resize(MaxWorkspaceValues);
    EXPECT_THROW(writeScore(dir.path("saved"), score), ScoreIOErr);

    Score saved;
    readScore(dir.path("saved"), saved);
    // The refused save has left the earlier file in place.
    EXPECT_TRUE(saved.info.title == entries && saved.tracks.empty());
}

TEST_F(WorkspaceFile, PutsTheBeatsOfAPatternInOrderOfPosition) {
    fixtures::ScoreBuilder builder;
    builder.bars(2).track();
    for (const int key : {60, 62, 64, 65}) builder.play({key}, 4);
    // This puts a half note in the second voice at position 0, where the first voice already has a
    // beat.
    builder.at(0, 1).play({48}, 2);
    nlohmann::json json = builder.build().serialize();
    // Beats at the same position keep the order of the file, where the second voice now comes first.
    std::ranges::reverse(json["tracks"][0]["patterns"][0]["beats"]);
    Score score;
    readScore(dir.write("score", Writer::pack(json.dump())), score);

    std::vector<std::pair<int64_t, int>> order;
    for (const Beat& beat : score.tracks[0].patterns[0].beats)
        order.emplace_back(beat.posTicks, beat.notes[0].key);
    EXPECT_EQ(order, (std::vector<std::pair<int64_t, int>>{{0, 48}, {0, 60}, {12, 62}, {24, 64}, {36, 65}}));
    std::vector<double> played;
    // Events are made from the beats in turn, so beats out of order would show up here as
    // positions that go back.
    for (const Event& event : score.getEventMap()->tracks[0].events) played.push_back(event.posTicks);
    EXPECT_TRUE(std::ranges::is_sorted(played));
}

} // namespace
