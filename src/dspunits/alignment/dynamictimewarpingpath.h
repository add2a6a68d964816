#pragma once

// The cheapest monotonic path through a cost matrix. It runs between the ends of the best straight alignment
// near an estimate, which lets the recording have material before and after the score's.

#include "dspunits/alignment/costsource.h"
#include "dspunits/alignment/region.h"
#include "utils/worker.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dspunits {

struct DTWPoint {
    int row = 0; // A step of the score.
    int col = 0; // A pulse of the recording.

    bool operator==(const DTWPoint&) const = default;
};

// The window of the matrix in which the path runs, as what is left out on each side.
struct DTWPadding {
    int startCol = 0;
    int endRowMargin = 0;
    int endColMargin = 0;
    int startRow = 0;

    bool operator==(const DTWPadding&) const = default;
};

class DynamicTimeWarpingPath {
public:
    using Cost = Matrix<float>;

    // Finds the window and the path, which is never empty. Throws when there is none, and once the worker is
    // cancelled. The search for the path reports through the progress.
    DynamicTimeWarpingPath(const CostSource& cost, DTWPadding estimate, utils::Progress progress = {});
    DynamicTimeWarpingPath(const Cost& cost, DTWPadding estimate, utils::Progress progress = {})
        : DynamicTimeWarpingPath(MatrixCost(cost), estimate, progress) {}

    // The window in which the two regions overlap in time. Throws when they do not, or when their steps are
    // too unlike in length for a diagonal to follow the music.
    static DTWPadding getPaddingForRegions(const Region& score, const Region& recording);
    // The mean of the cells from (row, col) diagonally to the border; NaN for a start outside the matrix.
    static double getDiagonalCostAt(int row, int col, const Cost& cost);
    // The offsets (column less row) of the first and last diagonal that the search for the window tries in
    // a cost of that size.
    static std::pair<int, int> searchedDiagonals(DTWPadding estimate, int rows, int cols);

    // Sets the window to the square around the cheapest diagonal near the estimate's start.
    void findOptimalPadding(DTWPadding estimate, const CostSource& cost);
    // Finds the path through the window, last point first.
    void calculate(const CostSource& cost);
    void calculate(const Cost& cost) { calculate(MatrixCost(cost)); }
    // Puts the path in order, and trims the straight runs at its ends that only serve to reach the corners.
    void postProcess();
    // Sets the window to the longest diagonal run of the path, less a few cells at either end.
    void calculateOptimalPadding();

    // The ends of the path, continued diagonally to the border of the matrix.
    DTWPoint first() const;
    DTWPoint last() const;

    // With overlay it draws on the picture at the path, such as that of the cost matrix.
    void plot(const std::string& path, bool overlay) const;

    DTWPadding padding;
    std::vector<DTWPoint> points;
    int longestDiagonal = 0; // In steps; set by calculateOptimalPadding.

private:
    enum class Step : uint8_t { None, Up, Left, Diagonal };
    // The steps that tracing the path back takes, two bits for each cell of the window.
    class Steps;

    static int searchRadius(int rows, int cols);
    void setWindow(DTWPoint start, int length);
    Steps accumulate(const CostSource& cost) const;

    utils::Progress progress;
    int rows;
    int cols;
};

} // namespace dspunits
