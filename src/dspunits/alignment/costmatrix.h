#pragma once

// The cost of matching each step of a score (rows) with each pulse of a recording (columns). The two match
// well when they resemble their own neighbours in the same way.
//
// A long piece would need gigabytes for the whole cost. One pass makes it row by row, smoothing each from the
// raw cost of the rows around it, and keeps what balancing it takes: a shift for each row and each column.
// The path search then reads it row by row with those shifts: from a store of the smoothed rows while these
// take little memory, else made again, which costs the pass once more.

#include "dspunits/alignment/costsource.h"
#include "dspunits/alignment/selfsimilaritymatrix.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace dspunits {

class CostMatrix : public CostSource {
public:
    // The offsets (column less row) of the first and last diagonal whose cells are kept for the path search.
    using Diagonals = std::pair<int, int>;

    // Up to this many cells the smoothed rows are kept for the path rather than made again. The second pass
    // took as long as the first, 0.6 s of 4.6 s for the 11 million cells of a song of 13 minutes; the store
    // takes 4 bytes a cell, 42 MB there. 64 million cells are some 31 minutes of that song and 256 MB, which
    // leaves a piece of 30 minutes within 512 MB whatever the shape of its matrix.
    static constexpr size_t MostStoredCells = size_t{64} << 20;

    // Reads both matrices for as long as it lives. Keeps the given diagonals, or every one, and the smoothed
    // rows of a cost of at most so many cells. The pass reports through the progress, and every pass throws
    // once its worker is cancelled.
    CostMatrix(const SelfSimilarityMatrix& score, const SelfSimilarityMatrix& recording,
               utils::Progress progress = {}, std::optional<Diagonals> kept = std::nullopt,
               size_t mostStoredCells = MostStoredCells);

    // The mean difference, which counts for less where the recording finds two pulses unlike.
    static float compareLinear(Frame score, Frame recording);
    // The cosine distance, from 0 to 10.
    static float compareEuclidian(Frame a, Frame b);
    static float timePenaltyLinear(float scoreTime, float recordingTime);

    int getRows() const override { return rows; }
    int getCols() const override { return cols; }
    // Only on a kept diagonal; throws elsewhere.
    double getDiagonalCostAt(int row, int col) const override;
    // The values: the raw cost smoothed along the diagonals, with the mean of each row and then of each
    // column moved halfway to 0.5, so that a passage which resembles everything does not attract the path.
    void forEachRow(int firstRow, int endRow, int firstCol, int endCol,
                    const RowVisitor& visit) const override;

    // Whole, for pictures and checks of small matrices.
    Matrix<float> getRawCost() const;
    Matrix<float> getValues() const;
    void plot(const std::string& path) const;

private:
    // A step's time, and its distances from its neighbours on either side.
    struct Step {
        float time;
        Frame before;
        Frame after;
    };

    static std::vector<Step> stepsOf(const SelfSimilarityMatrix& matrix);
    float rawCostAt(int row, int col) const;
    void forEachSmoothedRow(int firstRow, int endRow, int firstCol, int endCol,
                            const RowVisitor& visit) const;
    void balance(std::optional<Diagonals> kept);

    utils::Progress progress;
    int rows;
    int cols;
    std::vector<Step> steps;
    std::vector<Step> pulses;
    // The smoothed rows with their shifts, when they fit the store.
    std::optional<Matrix<float>> stored;
    std::vector<float> rowShifts;
    std::vector<float> columnShifts;
    int firstKept = 0;
    // The values of the kept diagonals, each from its start at the border.
    std::vector<std::vector<float>> keptDiagonals;
};

} // namespace dspunits
