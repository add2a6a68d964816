/*
 * Checks how a path through a cost matrix is found. Region times give a first padding, the
 * constructor looks for the cheapest diagonal from there, and calculate joins its ends through the
 * cells of least cost. The matrices are drawn as text, one string a row, so that the expected
 * points can be read off the picture.
 */
#include "dspunits/alignment/dynamictimewarpingpath.h"

#include "dspunits/plot/bitmap.h"

#include "support/tempdir.h"
#include "support/throwstext.h"

#include <cmath>

namespace {

using namespace dspunits;
using namespace fixtures;
using Path = DynamicTimeWarpingPath;
using Points = std::vector<DTWPoint>;

// A digit is a cost, and a dot the highest.
Path::Cost costOf(const std::vector<std::string>& picture) {
    // The width comes from the first string, so the others must have the same length.
    Path::Cost cost(std::ssize(picture), std::ssize(picture[0]));
    for (int row = 0; row < cost.getRows(); ++row) {
        std::ranges::transform(picture[row], cost[row].begin(),
                               [](char c) { return c == '.' ? 9 : c - '0'; });
    }
    return cost;
}

TEST(DynamicTimeWarpingPath, EstimatesTheWindowFromTheTimes) {
    const Region recording{.startTime = 10, .endPulse = 400, .endTime = 210};
    const auto estimate = [&](float start, float end, int64_t pulses = 400) {
        return Path::getPaddingForRegions({.startTime = start, .endPulse = pulses, .endTime = end, .step = 4},
                                          recording);
    };
    // The recording has 2 columns a second. Starting 30 s into it skips 60 columns, and ending 120
    // s early leaves 240.
    EXPECT_EQ(estimate(40, 90), (DTWPadding{.startCol = 60, .endColMargin = 240}));
    // 1600 pulses in steps of 4 are 400 rows, or 1.6 a second, so the 10 s before the recording
    // are 16 rows and the 40 s after it 64.
    EXPECT_EQ(estimate(0, 250, 1600), (DTWPadding{.endRowMargin = 64, .startRow = 16}));
    // Rows of 0.35 s and 0.8 s are too far from columns of 0.5 s, while the 0.625 s above passed.
    for (const float end : {35, 80})
        EXPECT_THAT([&] { estimate(0, end); }, throwsText("Invalid frame duration ratio"));
    // One region begins where the recording ends and the other ends where it begins, so nothing
    // overlaps.
    for (const float start : {210, -40}) {
        EXPECT_THAT([&] { estimate(start, start + 50); }, throwsText("Invalid DTW padding"));
    }
}

TEST(DynamicTimeWarpingPath, FollowsTheValleyBetweenTheEndsOfTheBestDiagonal) {
    const auto cost = costOf({
        "..0.......", //
        "...00.....", //
        ".....0....", //
        ".....0....", //
        "......0...", //
        ".......0..", //
    });
    // The diagonal from column 2 meets a single 9, fewer than the others, and the path bends
    // around it.
    const Path path(cost, {});
    EXPECT_EQ(path.padding, (DTWPadding{.startCol = 2, .endColMargin = 2}));
    EXPECT_EQ(path.points, (Points{{0, 2}, {1, 3}, {1, 4}, {2, 5}, {3, 5}, {4, 6}, {5, 7}}));
}

TEST(DynamicTimeWarpingPath, TrimsStraightEndsAndExtendsThemDiagonally) {
    const auto cost = costOf({
        "0.....", //
        "0.....", //
        "0.....", //
        ".0....", //
        "..0...", //
        "...000", //
    });
    Path path(cost, {});
    // Without padding the path runs from corner to corner, down column 0 and along row 5, which
    // gives postProcess two straight ends to trim.
    path.padding = {};
    path.calculate(cost);
    path.postProcess();
    EXPECT_EQ(path.points, (Points{{2, 0}, {3, 1}, {4, 2}, {5, 3}}));

    path.points = {{3, 1}, {4, 2}};
    EXPECT_EQ(path.first(), (DTWPoint{2, 0}));
    EXPECT_EQ(path.last(), (DTWPoint{5, 3}));
}

TEST(DynamicTimeWarpingPath, StaysOnTheEstimateAndTheDiagonalWhenAllCostsAreEqual) {
    const Path path(costOf({4, "00000000"}), {.startCol = 3});
    EXPECT_EQ(path.points, (Points{{0, 3}, {1, 4}, {2, 5}, {3, 6}}));
}

TEST(DynamicTimeWarpingPath, TriesOnlyDiagonalsInsideTheMatrix) {
    const auto cost = costOf({4, "5555"});
    EXPECT_EQ(Path(cost, {.startRow = 3}).points, (Points{{3, 0}}));
    // Column 5 is past the edge but is taken back to the last column, while 6 is refused below.
    EXPECT_EQ(Path(cost, {.startCol = 5}).points, (Points{{0, 3}}));
    EXPECT_EQ(Path(costOf({"123"}), {.startCol = 1}).points, (Points{{0, 1}}));
    EXPECT_THAT([&] { Path(cost, {.startCol = 6}); }, throwsText("Invalid DTW padding"));
}

TEST(DynamicTimeWarpingPath, RefusesCostsThatAreNotNumbers) {
    auto cost = costOf({"0.", ".0"});
    Path path(cost, {});
    // Set after construction, because the constructor calculates a path as well.
    cost[1][1] = NAN;
    EXPECT_THAT([&] { path.calculate(cost); }, throwsText("Invalid cost matrix for DTW path calculation."));
}

TEST(DynamicTimeWarpingPath, DerivesAWindowFromItsLongestDiagonal) {
    Path path(costOf({20, std::string(20, '0')}), {});
    path.points.erase(path.points.begin() + 13, path.points.end());
    // Bends the third of the thirteen points that remain, so the longest run is the ten after it.
    path.points[2].col = 1;
    path.calculateOptimalPadding();
    EXPECT_EQ(path.longestDiagonal, 10);
    EXPECT_EQ(path.padding,
              (DTWPadding{.startCol = 4, .endRowMargin = 10, .endColMargin = 11, .startRow = 5}));
}

TEST(DynamicTimeWarpingPath, PlotsOverAnExistingPicture) {
    const TempDir dir;
    const std::string file = dir.path("path.bmp");
    Path(costOf({"0..", ".0."}), {}).plot(file, false);
    Path(costOf({".0.", "..0"}), {}).plot(file, true);
    const auto image = BMP_ReadFile(file);
    const Rgb green{.green = 255};
    // x is the row, and y counts columns from the bottom. This is column 0 of the first path,
    // which the second plot has kept.
    EXPECT_EQ(BMP_GetPixelRGB(image.get(), 0, 2), green);
    EXPECT_EQ(BMP_GetPixelRGB(image.get(), 1, 0), green);
    EXPECT_NE(BMP_GetPixelRGB(image.get(), 0, 0), green);
}

} // namespace
