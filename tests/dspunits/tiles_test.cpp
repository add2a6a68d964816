/*
 * Compares SVG tiles of the onset curve and of note runs with their exact expected text. A tile
 * shows a range of frames, and neighbouring tiles must join without a gap, so the tests look
 * closely at the frames around the edges. Small builders assemble the expected markup, and each
 * plot is written to a temporary file and read back. The curve tests also cover the peak list
 * saved beside a tile.
 */
#include "dspunits/onsets/spectralflux.h"
#include "dspunits/tiles/pianoroll.h"

#include "support/collector.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>

namespace {

using namespace dspunits;
using namespace fixtures;

// The viewBox has one unit per frame across, and no aspect ratio is kept, so a tile can be
// stretched in width alone.
std::string svg(const std::string& width, const std::string& height, const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )" + width + " " + height +
           R"(" width=")" + width + R"(px" height=")" + height + "px\" preserveAspectRatio=\"none\">\n" +
           body + "</svg>";
}

std::string line(int x1, int x2, const std::string& opacity) {
    // The y of 15 is the middle of the second of three rows, each 10 high.
    return R"(<line x1=")" + std::to_string(x1) + R"(" y1="15" x2=")" + std::to_string(x2) +
           R"(" y2="15" stroke="rgba(160,197,238,)" + opacity + ")\" stroke-width=\"10\"/>\n";
}

std::string polygon(const std::string& points) {
    return R"(<polygon fill="#B493D0" stroke="#B493D0" stroke-width="1" vector-effect="non-scaling-stroke" points=")" +
           points + "\"/>\n";
}

TEST(FluxTile, ReachesIntoTheNextTileAndStressesPeaks) {
    const TempDir dir;
    const std::string path = dir.path("flux");
    SpectralFlux flux(6);
    // The rises are 0, 0, 0.5, 1, 0 and 0, with the peak at frame 3.
    feed(flux, {{0}, {0}, {0.5}, {1.5}, {1.5}, {1.5}});
    // The outline runs along the top and back along the bottom, mirrored at 40. The peak reaches 1
    // * 0.06 * 40 = 2.4 from the middle, while the 0.5 beside it is also divided by 1.3 and
    // reaches 0.923. The first tile draws frame 3 as well, to meet the next one, but leaves it out
    // of its peak list. The last tile has no frame to reach into and stops at x = 2.
    const std::tuple<int, std::string, std::string> cases[] = {
        {0, "0,40 1,40 2,39.077 3,37.6 3,42.4 2,40.923 1,40 0,40 ", "[]"},
        {3, "0,37.6 1,40 2,40 2,40 1,40 0,42.4 ", "[3]"},
    };
    for (const auto& [start, points, peaks] : cases) {
        ASSERT_TRUE(flux.plotSVGTile(path, {start, 3, 80, 0.06f}));
        EXPECT_EQ(readFile(path), svg("3", "80", polygon(points)));
        ASSERT_TRUE(flux.savePeaks(path, {start, 3, 80, 0.06f}));
        EXPECT_EQ(readFile(path), peaks);
    }
}

TEST(FluxTile, IsTheSameWhenTheFramesBeforeItAreForgotten) {
    const TempDir dir;
    const std::string path = dir.path("flux");
    const auto tileFrom = [&](SpectralFlux& flux, int64_t start) {
        EXPECT_TRUE(flux.plotSVGTile(path, {start, 2, 80, 0.06f}) &&
                    flux.savePeaks(path + ".json", {start, 2}));
        return readFile(path) + readFile(path + ".json");
    };
    // The rises at frames 1 and 4 put one peak just before the first tile and one at the start of
    // the second.
    const Frames frames = {{0}, {2}, {0}, {0}, {3}, {0}, {0}, {0}, {0}};
    SpectralFlux all(9);
    SpectralFlux recent(9, Retention::Recent);
    feed(all, frames);
    feed(recent, frames);
    // The starts must ascend, as forgotten frames do not come back. A tile has to match although
    // the frames its first rise and peaks were worked out from are gone.
    for (const int64_t start : {2, 4, 7}) {
        recent.forgetBefore(start);
        EXPECT_EQ(tileFrom(recent, start), tileFrom(all, start)) << start;
    }
    // Frame 6 went with the last call of forgetBefore, so its tile is refused instead of being
    // drawn with gaps.
    EXPECT_THROW(static_cast<void>(recent.plotSVGTile(path, {6, 2, 80, 0.06f})), std::out_of_range);
}

TEST(PianoRollTile, DrawsRunsAcrossEdgesAndLeavesOutLoneFrames) {
    const TempDir dir;
    const std::string path = dir.path("roll");
    Memory levels(12);
    // Tiles of four frames cut this into 1 0 0 0.33, then 0.33 0.66 1 1, then 0.33 0 1 1. The lone
    // 1 at frame 0 is left out, as is the 0.33 at frame 8, which ends its run. The one at frame 3
    // is drawn because it goes on in the next tile.
    for (const float level : Values{1, 0, 0, 0.33, 0.33, 0.66, 1, 1, 0.33, 0, 1, 1})
        levels.receive(Values{level});
    const std::string tiles[] = {
        line(3, 4, "0.330000"),
        line(0, 1, "0.330000") + line(1, 2, "0.660000") + line(2, 4, "1.000000"),
        line(2, 4, "1.000000"),
    };
    for (int tile = 0; tile < 3; ++tile) {
        // Notes -1 to 2, the end excluded, make three rows of 10. The memory has a value for note
        // 0 alone, and the rows around it stay empty.
        ASSERT_TRUE(plotNoteRuns(path, levels, {4 * tile, 4, -1, 2, 10}));
        EXPECT_EQ(readFile(path), svg("4", "30", tiles[tile]));
    }
}

} // namespace
