/*
 * Tests the reader of zipped and tabbed scores through a worker that records progress and can
 * cancel at a chosen point, and then the XML lookups below it. One small document is packed in two
 * container formats and read back from a temporary file, and the beats that made it into the score
 * are counted.
 */
#include <vector>

#include <gmock/gmock.h>

#include "scoreio/formats/xml.h"
#include "scoreio/scoreio.h"
#include "support/gpifcontainers.h"
#include "support/tempdir.h"

namespace scoreio {
namespace {

using testing::ElementsAre;

// Five master bars of one rest each, which use two of four Bar ids.
constexpr std::string_view Document = R"(<GPIF>
    <Tracks><Track/></Tracks>
    <MasterBars>
        <MasterBar><Bars>0</Bars></MasterBar><MasterBar><Bars>3</Bars></MasterBar>
        <MasterBar><Bars>0</Bars></MasterBar><MasterBar><Bars>3</Bars></MasterBar>
        <MasterBar><Bars>0</Bars></MasterBar>
    </MasterBars>
    <Bars><Bar id="0"><Voices>0</Voices></Bar><Bar id="3"><Voices>0</Voices></Bar></Bars>
    <Voices><Voice id="0"><Beats>0</Beats></Voice></Voices>
</GPIF>)";

struct RecordingWorker : utils::Worker {
    void setProgress(double fraction) override {
        reports.push_back(fraction);
        // Comparing for equality works because quarters are exact in binary. The default of -1 is
        // never reported, so it never cancels.
        if (fraction == cancelAt) cancel();
    }

    std::vector<double> reports;
    double cancelAt = -1;
};

size_t beatsRead(const std::string& file, utils::Worker& worker) {
    const fixtures::TempDir folder;
    Score score;
    readScore(folder.write("song", file), score, &worker);
    return score.tracks.at(0).patterns.at(0).beats.size();
}

TEST(GPXReader, ReportsEachStaffBarAndNeverMoreThanTheWhole) {
    RecordingWorker worker;
    EXPECT_EQ(beatsRead(fixtures::gp6File(Document), worker), 5);
    // Progress is measured against four, the span of the Bar ids 0 to 3, but five master bars are
    // read. The fifth would be 1.25 and is held at 1.
    EXPECT_THAT(worker.reports, ElementsAre(0.25, 0.5, 0.75, 1, 1));
}

TEST(GPXReader, KeepsWhatItHasReadWhenCancelled) {
    RecordingWorker worker;
    worker.cancelAt = 0.5;
    // The beat of the third bar still gets in after the cancel at 0.5, but it is no longer
    // reported.
    EXPECT_EQ(beatsRead(fixtures::gp7File(Document), worker), 3);
    EXPECT_THAT(worker.reports, ElementsAre(0.25, 0.5));
}

TEST(XML, LookupsGiveTheirDefaultOnlyWithoutAMatch) {
    std::string text = R"(<a><b id="1"/><b id="2">0x10</b></a>)";
    pugi::xml_document document;
    parseXML(document, text);
    const auto root = document.child("a");
    // The first b exists but is empty, so it reads as 0 and as an empty string. The default is for
    // a missing element such as c.
    EXPECT_EQ(readIntProperty(root, "b", 7), 0);
    EXPECT_EQ(readIntProperty(root, "c", 7), 7);
    EXPECT_EQ(readStringProperty(root, "b", "none"), "");
    // The 0x prefix is honoured, so the text 0x10 gives 16.
    EXPECT_EQ(intOf(childWithId(root, "b", 2)), 16);
    EXPECT_FALSE(childWithId(root, "b", 3));
}

} // namespace
} // namespace scoreio
