/*
 * Checks the matrices used for alignment. A SelfSimilarityMatrix collects frames and compares them
 * with one another once the last step is in. A CostMatrix takes two of these and compares the
 * neighbourhood of a score step with that of a recording step. Results are held against plain
 * loops here or whole-matrix versions from the support code, and smoothed values must be equal
 * whether raw rows are kept or made again.
 */
#include "dspunits/alignment/costmatrix.h"

#include "dspunits/plot/bitmap.h"

#include "support/collector.h"
#include "support/signals.h"
#include "support/tempdir.h"
#include "support/throwstext.h"
#include "support/wholematrices.h"

#include <cmath>

namespace {

using namespace dspunits;
using namespace fixtures;
using testing::ElementsAre;
using testing::FloatEq;

// The matrix of a row of one-value frames, whose distances are plain differences.
std::unique_ptr<SelfSimilarityMatrix> matrixOf(const Values& line, utils::Worker* worker = nullptr) {
    auto matrix = std::make_unique<SelfSimilarityMatrix>(Region{.endPulse = std::ssize(line)}, worker);
    // The last value sets off the comparison, so a NaN or a cancelled worker throws from this
    // loop.
    for (const float& value : line) matrix->receive(Frame(&value, 1));
    return matrix;
}

Values rowOf(const SelfSimilarityMatrix& matrix, int row) {
    return matrix.rowAt(row);
}

TEST(SelfSimilarityMatrix, IsReadyWithItsLastStep) {
    // Eleven pulses make three whole steps of 3. They share the 6 s, so step 1 starts at 4 + 2.
    SelfSimilarityMatrix matrix({.firstPulse = 10, .startTime = 4, .endPulse = 21, .endTime = 10, .step = 3});
    feed(matrix, {{1, 0, 0, 0}, {0, 1, 0, 0}});
    EXPECT_THAT([&] { matrix.rowAt(0); }, throwsText("SSM result not ready"));
    EXPECT_THAT([&] { matrix.compare(); }, throwsText("SelfSimilarityMatrix result not inited"));
    feed(matrix, {{1, 1, 0, 0}});
    // Frames 1 and 0 differ by 1 in two of four values, which gives 0.5. The middle cell is on the
    // diagonal and is no measured distance.
    EXPECT_THAT(rowOf(matrix, 1), ElementsAre(0.5f, 1.0f / 12, 0.25f));
    EXPECT_EQ(matrix.timeAt(1), 6);

    matrix.compareFunc = SelfSimilarityMatrix::compareEuclidian;
    // The value given here is what remains on the diagonal after compare.
    matrix.initResult(7);
    matrix.compare();
    EXPECT_THAT(rowOf(matrix, 1), ElementsAre(FloatEq(std::sqrt(1.0f / 12)), 7, 1));
    EXPECT_THAT([] { matrixOf({0, NAN}); }, throwsText("found NaN while creating ssm matrix"));
}

TEST(SelfSimilarityMatrix, NormalisesToARangeOrToItsExtremes) {
    auto matrix = matrixOf({0, 0.1f, 0.4f, 0.9f});
    // 0.4 lies halfway from 0.2 to 0.6, and distances outside the range are clipped.
    matrix->normalize(0.2f, 0.6f);
    EXPECT_THAT(rowOf(*matrix, 0), ElementsAre(0, 0, FloatEq(0.5f), 1));

    matrix = matrixOf({0, 1, 5});
    // An inverted range stands for the extremes, here 1 and 5, so a distance of 4 becomes (4 - 1)
    // / 4. The diagonal counts neither for the extremes nor for the levels: of the six other cells
    // two are 0 and two are 1.
    matrix->normalize(3, 0);
    EXPECT_THAT(rowOf(*matrix, 1), ElementsAre(0, 0, 0.75f));
    const auto [zeros, mean, ones] = matrix->getLevels();
    EXPECT_THAT((Values{zeros, mean, ones}),
                ElementsAre(FloatEq(1 / 3.0f), FloatEq(1.75f / 3), FloatEq(1 / 3.0f)));

    matrix = matrixOf({2, 2, 2});
    // Equal distances leave no range to divide by, and the cells stay as they are.
    matrix->normalize(0, 0);
    EXPECT_THAT(rowOf(*matrix, 0), ElementsAre(1.0f / 12, 0, 0));
}

TEST(SelfSimilarityMatrix, BringsItsMeanNearALevel) {
    for (const float mean : {0.3f, 0.5f, 0.6f}) {
        SelfSimilarityMatrix matrix({.endPulse = 100});
        // The frames need different seeds, or all distances would be 0.
        for (unsigned seed = 0; seed < 100; ++seed) matrix.receive(noise(12, 0.5f, seed));
        matrix.setLevels({.mean = mean});
        // Cells that are clipped do not count in the search, so the mean overshoots.
        EXPECT_NEAR(matrix.getLevels().mean, mean, 0.1);
    }
    // A single frame has a diagonal but no other cell to average.
    EXPECT_NO_THROW(matrixOf({1})->setLevels({.mean = 0.5f}));
}

TEST(SelfSimilarityMatrix, NarrowsItsRangeToOneBinForALevelOutOfReach) {
    // The distances run from 0 to 1, so the bins end on the hundredths.
    Values line{0};
    for (int i = 0; i <= 500; ++i) line.push_back(i / 500.0f);
    // 0.014 is 0.4 of the way through the bin from 0.01 to 0.02, and 0.994 is as far through the
    // bin from 0.99 to 1.
    for (const auto& [mean, distance] : {std::pair{0.9f, 0.014}, {0, 0.994}}) {
        const auto matrix = matrixOf(line);
        matrix->setLevels({.mean = mean});
        // The line starts with an extra 0, so the value i / 500 is in column 1 + i.
        EXPECT_NEAR(matrix->cellAt(0, 1 + std::lround(500 * distance)), 0.4, 1e-3) << mean;
    }
}

TEST(CostMatrix, MeasuresSegments) {
    // 2 * (1 - 0.6) * 0.4 / 2 is 0.16. The second pair adds nothing, because its weight 1 - 1 is
    // 0.
    EXPECT_FLOAT_EQ(CostMatrix::compareLinear(Values{0.2f, 0.8f}, Values{0.6f, 1}), 0.16f);
    EXPECT_FLOAT_EQ(CostMatrix::compareEuclidian(Values{3, 4}, Values{2, 0}), 4);
    EXPECT_EQ(CostMatrix::compareEuclidian(Values{3, 4}, Values{0, 0}), 1);
    EXPECT_THAT([] { CostMatrix::compareEuclidian(Values{NAN}, Values{1}); },
                throwsText("Found NaN in CostMatrix"));
}

TEST(CostMatrix, ComparesAtMost250NeighboursEachWay) {
    const auto score = matrixOf(noise(275, 0.5f, 1));
    const auto recording = matrixOf(noise(290, 0.5f, 2));
    // Cell (260, 270) has more than 250 neighbours before it and is held to that limit. After it
    // the score has 14 left and the recording 19, so 14 are compared.
    const CostMatrix cost(*score, *recording);
    const struct {
        int row, col, before, after;
    } cases[] = {{0, 0, 0, 250}, {260, 270, 250, 14}, {100, 37, 37, 174}, {274, 3, 3, 0}, {9, 289, 9, 0}};
    for (const auto& [row, col, before, after] : cases) {
        double expected = 0;
        for (int k = -before; k <= after; ++k) {
            const double a = score->cellAt(row, row + k);
            const double b = recording->cellAt(col, col + k);
            // The two sides are averaged separately. A side of length 0 has no k, so it never
            // divides by 0.
            if (k != 0) expected += 2 * (1 - b) * std::abs(a - b) / (k < 0 ? before : after);
        }
        EXPECT_NEAR(cost.getRawCost()[row][col], expected, 1e-6) << row << ", " << col;
    }
}

void expectSameCells(const Matrix<float>& actual, const Matrix<float>& expected) {
    ASSERT_EQ(std::pair(actual.getRows(), actual.getCols()),
              std::pair(expected.getRows(), expected.getCols()));
    for (int row = 0; row < actual.getRows(); ++row) {
        for (int col = 0; col < actual.getCols(); ++col)
            ASSERT_EQ(actual[row][col], expected[row][col]) << row << ", " << col;
    }
}

TEST(CostMatrix, SmoothsAlongDiagonalsAndBalancesRowsThenColumns) {
    EXPECT_EQ(CostMatrix(*matrixOf({0}), *matrixOf({0})).getValues()[0][0], 0.375f);
    // Longer than the raw rows that are kept at once, and wide enough to be shared between threads.
    // Either made again for the path or kept for it.
    for (const auto& [rows, cols] : {std::pair{45, 40}, {7, 60}, {40, 1300}}) {
        const auto score = matrixOf(noise(rows, 0.5f, 1));
        const auto recording = matrixOf(noise(cols, 0.5f, 2));
        for (const size_t stored : {size_t{0}, CostMatrix::MostStoredCells}) {
            const CostMatrix cost(*score, *recording, {}, std::nullopt, stored);
            expectSameCells(cost.getValues(), valuesFrom(cost.getRawCost()));
        }
    }
}

TEST(CostMatrix, StreamsAWindowAndKeepsTheDiagonalsAskedFor) {
    const auto score = matrixOf(noise(50, 0.5f, 3));
    const auto recording = matrixOf(noise(70, 0.5f, 4));
    // A diagonal is the column minus the row, and both limits are included: (3, 0) lies on -3 and
    // (17, 29) on 12.
    const CostMatrix cost(*score, *recording, {}, CostMatrix::Diagonals{-3, 12}, 0);
    const Matrix<float> values = cost.getValues();
    const CostMatrix kept(*score, *recording, {}, CostMatrix::Diagonals{-3, 12});
    for (const CostMatrix* source : {&cost, &kept}) {
        std::vector<int> rows;
        // Row 30 and column 48 are excluded, which leaves 10 rows of 13 cells.
        source->forEachRow(20, 30, 35, 48, [&](int row, Frame cells) {
            rows.push_back(row);
            EXPECT_THAT(Collector::copyOf(cells), testing::ElementsAreArray(values[row].subspan(35, 13)));
        });
        EXPECT_EQ(rows.size(), 10);
    }
    const MatrixCost whole(values);
    for (const auto& [row, col] : {std::pair{0, 0}, {3, 0}, {0, 12}, {17, 29}, {49, 46}}) {
        EXPECT_EQ(cost.getDiagonalCostAt(row, col), whole.getDiagonalCostAt(row, col)) << row << ", " << col;
    }
    // A cell outside the matrix costs NaN, while a cell inside it on a diagonal that was not asked
    // for throws.
    EXPECT_TRUE(std::isnan(cost.getDiagonalCostAt(0, 70)));
    EXPECT_THROW(cost.getDiagonalCostAt(4, 0), std::logic_error);
    EXPECT_THROW(cost.getDiagonalCostAt(0, 13), std::logic_error);
}

TEST(Matrices, PlotARowAsAColumnOfPixels) {
    const TempDir dir;
    const auto score = matrixOf({0, 1});
    score->plot(dir.path("score.bmp"), 0);
    EXPECT_EQ(BMP_GetPixelRGB(BMP_ReadFile(dir.path("score.bmp")).get(), 0, 0), Rgb{});

    CostMatrix(*score, *matrixOf({0, 1, 0})).plot(dir.path("cost.bmp"));
    const auto image = BMP_ReadFile(dir.path("cost.bmp"));
    EXPECT_EQ(std::pair(image->width, image->height), std::pair(2, 3));
}

TEST(Matrices, StopWhenTheWorkerIsCancelled) {
    utils::Worker worker;
    // Made before the cancel, since building a matrix with a cancelled worker throws as well.
    const auto matrix = matrixOf({0, 1, 2}, &worker);
    worker.cancel();
    EXPECT_THAT([&] { matrix->setLevels({}); }, throwsText("cancelled"));
    EXPECT_THAT([&] { matrixOf({0, 1}, &worker); }, throwsText("cancelled"));
    EXPECT_THAT([&] { CostMatrix(*matrix, *matrix, &worker); }, throwsText("cancelled"));
}

} // namespace
