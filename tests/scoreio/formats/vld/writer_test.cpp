/*
 * Saves scores to a temporary folder and checks the files and the scores afterwards. A good save
 * must read back to the same text, from a Score as well as from its JSON; a failed one must report
 * its error and leave both the earlier file and the score in memory as they were.
 */
#include "scoreio/scoreio.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/fullscore.h"
#include "support/sizelimit.h"
#include "support/tempdir.h"

namespace {

using namespace scoreio;

TEST(WorkspaceWriter, AScoreWithEveryRecordReadsBackUnchanged) {
    const fixtures::TempDir dir;
    writeScore(dir.path("song.vld"), fixtures::fullScoreText());
    Score score;
    readScore(dir.path("song.vld"), score);
    EXPECT_EQ(score.str(), fixtures::fullScoreText());

    writeScore(dir.path("again.vld"), score);
    // Saving must not leave the caller's score changed, for example in a shrunk form.
    EXPECT_EQ(score.str(), fixtures::fullScoreText());
    EXPECT_EQ(fixtures::readFile(dir.path("again.vld")), fixtures::readFile(dir.path("song.vld")));
}

TEST(WorkspaceWriter, AFailedSaveLeavesTheFileAndTheScoreAsTheyWere) {
    const fixtures::TempDir dir;
    const std::string path = dir.write("song.vld", "hours of work");
    Score score(nlohmann::json::parse(fixtures::fullScoreText()));
    const auto errorOfSaving = [&score](const std::string& target) {
        try {
            writeScore(target, score);
        } catch (ScoreIOErr error) {
            return error;
        }
        return ScoreIOErr::None;
    };

    EXPECT_EQ(errorOfSaving(dir.path("missing/song.vld")), ScoreIOErr::Write);
    EXPECT_EQ(score.str(), fixtures::fullScoreText());

    {
        // Eight bytes are too few for the score, so the write breaks off. The limit is confined to
        // this block.
        const fixtures::SizeLimit diskFull(8);
        EXPECT_EQ(errorOfSaving(path), ScoreIOErr::Write);
    }
    EXPECT_EQ(score.str(), fixtures::fullScoreText());
    // A single entry in the folder means that no partly written file stays beside song.vld.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    score.settings = "\xFF is not UTF-8";
    EXPECT_EQ(errorOfSaving(path), ScoreIOErr::Write);
    // str() would have to write the same malformed text, so a plain field is compared instead.
    EXPECT_EQ(score.totalTicks, 108);

    // Text without a version already fails as JSON input, hence the other type of exception.
    EXPECT_THROW(writeScore(path, R"({"resolution":48})"), nlohmann::json::exception);
    EXPECT_EQ(fixtures::readFile(path), "hours of work");
}

} // namespace
