/*
 * Picks a window of the cost matrix around its cheapest diagonal near the estimate, sums the costs
 * forward through it row by row, and follows the recorded steps back from its far corner. The
 * padding carries the window between these stages, so it has to be set before the costs are
 * summed. The points are traced last first, then trimmed and reversed. The longest diagonal run of
 * a path can in turn give the window for another calculation.
 */
#include "dspunits/alignment/dynamictimewarpingpath.h"

#include "dspunits/plot/plotter.h"
#include "utils/numbers.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace dspunits {
namespace {

constexpr float LowestStepRatio = 0.75f;
constexpr float HighestStepRatio = 1.5f;

// How many diagonals are tried on either side of the estimate, and what the outermost costs extra.
constexpr int SearchRadius = 200;
constexpr double OutermostPenalty = 0.1;

// Also marks a cell without a predecessor, so real sums have to stay below it: a cell whose
// predecessors all reached it would start again from 0.
constexpr double Unreachable = 999999999;
constexpr int MinMargin = 3;
constexpr Rgb PathColor{.green = 255};

int wholeSteps(float seconds, float secondsPerStep) {
    return std::max(0, utils::truncateTo<int>(seconds / secondsPerStep));
}

bool isStraightStep(DTWPoint from, DTWPoint to) {
    return from.row == to.row || from.col == to.col;
}

// Drops points while the first two share a row or column: (0, 0), (0, 1), (0, 2), (1, 3) becomes
// (0, 2), (1, 3). One point stays even when the whole path is straight.
void trimStraightStart(std::vector<DTWPoint>& points) {
    auto start = points.begin();
    while (points.end() - start > 1 && isStraightStep(start[0], start[1])) ++start;
    points.erase(points.begin(), start);
}

} // namespace

class DynamicTimeWarpingPath::Steps {
public:
    Steps(int rows, int cols) : cells(rows, (cols + PerByte - 1) / PerByte) { cells.fill(0); }

    int getRows() const { return cells.getRows(); }

    Step at(DTWPoint point) const {
        const int shift = Bits * (point.col % PerByte);
        return static_cast<Step>((cells[point.row][point.col / PerByte] >> shift) & Mask);
    }
    // Adds bits without clearing old ones, so a cell may be set only once: Up (1) followed by Left
    // (2) would read as Diagonal (3).
    void set(int row, int col, Step step) {
        cells[row][col / PerByte] |= static_cast<uint8_t>(static_cast<int>(step) << (Bits * (col % PerByte)));
    }

private:
    static constexpr int Bits = 2;
    static constexpr int PerByte = 8 / Bits;
    static constexpr int Mask = (1 << Bits) - 1;

    Matrix<uint8_t> cells;
};

DynamicTimeWarpingPath::DynamicTimeWarpingPath(const CostSource& cost, DTWPadding estimate,
                                               utils::Progress progress)
    : progress(progress), rows(cost.getRows()), cols(cost.getCols()) {
    findOptimalPadding(estimate, cost);
    calculate(cost);
    postProcess();
}

DTWPadding DynamicTimeWarpingPath::getPaddingForRegions(const Region& score, const Region& recording) {
    const float scoreStep = score.secondsPerStep();
    const float recordingStep = recording.secondsPerStep();
    const float ratio = scoreStep / recordingStep;
    if (ratio < LowestStepRatio || ratio > HighestStepRatio)
        throw std::runtime_error("Invalid frame duration ratio");

    // A score that starts 2 s after the recording, with pulses of 0.5 s, gives startCol 4 and
    // startRow 0, as negative differences count as 0.
    const DTWPadding overlap{.startCol = wholeSteps(score.startTime - recording.startTime, recordingStep),
                             .endRowMargin = wholeSteps(score.endTime - recording.endTime, scoreStep),
                             .endColMargin = wholeSteps(recording.endTime - score.endTime, recordingStep),
                             .startRow = wholeSteps(recording.startTime - score.startTime, scoreStep)};
    if (std::max(overlap.startCol, overlap.endColMargin) >= recording.stepCount() ||
        std::max(overlap.startRow, overlap.endRowMargin) >= score.stepCount()) {
        throw std::runtime_error("Invalid DTW padding");
    }
    return overlap;
}

double DynamicTimeWarpingPath::getDiagonalCostAt(int row, int col, const Cost& cost) {
    return MatrixCost(cost).getDiagonalCostAt(row, col);
}

int DynamicTimeWarpingPath::searchRadius(int rows, int cols) {
    return std::min({SearchRadius, rows / 2, cols / 2});
}

// Has to span the same diagonals as the loop in findOptimalPadding, since a CostMatrix that kept
// only these throws for others. With startCol 10, startRow 0 and a radius of 50 they run from -40
// to 60.
std::pair<int, int> DynamicTimeWarpingPath::searchedDiagonals(DTWPadding estimate, int rows, int cols) {
    const int offset = estimate.startCol - estimate.startRow;
    const int radius = searchRadius(rows, cols);
    return {offset - radius, offset + radius};
}

void DynamicTimeWarpingPath::findOptimalPadding(DTWPadding estimate, const CostSource& cost) {
    const int radius = searchRadius(rows, cols);
    DTWPoint start{.row = estimate.startRow + std::max(0, radius - estimate.startCol),
                   .col = std::max(0, estimate.startCol - radius)};
    std::optional<DTWPoint> bestStart;
    double best = Unreachable;
    for (int offset = -radius; offset <= radius; ++offset) {
        // A diagonal that starts outside the matrix costs NaN, and so is never the best.
        const double penalty = OutermostPenalty * std::abs(offset) / std::max(1, radius);
        // At a radius of 200, an offset of 100 adds 0.05 to the mean cost. The strict comparison
        // keeps the first of equal totals.
        if (const double total = penalty + cost.getDiagonalCostAt(start.row, start.col); total < best) {
            best = total;
            bestStart = start;
        }
        start = start.row > 0 ? DTWPoint{start.row - 1, start.col} : DTWPoint{0, start.col + 1};
    }
    if (!bestStart) throw std::runtime_error("Invalid DTW padding");
    setWindow(*bestStart, std::min(rows - bestStart->row, cols - bestStart->col));
}

void DynamicTimeWarpingPath::setWindow(DTWPoint start, int length) {
    padding = {.startCol = start.col,
               .endRowMargin = rows - start.row - length,
               .endColMargin = cols - start.col - length,
               .startRow = start.row};
}

// The cost of the cheapest way to each cell of the window, counted from the window's own corner, needs only
// the row above. Each cell keeps the step that tracing back takes from it: the cheapest predecessor, where
// the diagonal wins among equals, then the left one. Balancing leaves some costs below zero, so a
// predecessor may be a little dearer than the cell itself.
DynamicTimeWarpingPath::Steps DynamicTimeWarpingPath::accumulate(const CostSource& cost) const {
    const int height = rows - padding.endRowMargin - padding.startRow;
    const int width = cols - padding.endColMargin - padding.startCol;
    if (height <= 0 || width <= 0) throw std::runtime_error("Invalid DTW padding");

    Steps steps(height, width);
    std::vector<double> above(width);
    std::vector<double> accumulated(width);
    const auto visit = [&](int windowRow, Frame costs) {
        const int row = windowRow - padding.startRow;
        progress.checkpoint(static_cast<double>(row) / height);
        for (int col = 0; col < width; ++col) {
            double cheapest = Unreachable;
            if (row > 0) cheapest = std::min(cheapest, above[col]);
            if (row > 0 && col > 0) cheapest = std::min(cheapest, above[col - 1]);
            if (col > 0) cheapest = std::min(cheapest, accumulated[col - 1]);
            // The window's first cell has no predecessor, so its sum starts from 0 rather than
            // from Unreachable.
            accumulated[col] = costs[col] + (cheapest < Unreachable ? cheapest : 0);

            // A cell that costs -0.2 sums to 0.2 less than its predecessor, which the extra 1
            // still lets through. For a cost below -1 no predecessor qualifies, and tracing back
            // through such a cell throws in calculate.
            double best = accumulated[col] + 1;
            Step step = Step::None;
            // The tests use <=, so on a tie the later one wins; their order is what sets the
            // preference.
            if (row > 0 && above[col] <= best) {
                best = above[col];
                step = Step::Up;
            }
            if (col > 0 && accumulated[col - 1] <= best) {
                best = accumulated[col - 1];
                step = Step::Left;
            }
            if (row > 0 && col > 0 && above[col - 1] <= best) step = Step::Diagonal;
            if (step != Step::None) steps.set(row, col, step);
        }
        // The finished row becomes the one above, and the other buffer is overwritten from left to
        // right. This requires the rows to arrive in order.
        std::swap(above, accumulated);
    };
    cost.forEachRow(padding.startRow, padding.startRow + height, padding.startCol, padding.startCol + width,
                    visit);
    return steps;
}

void DynamicTimeWarpingPath::calculate(const CostSource& cost) {
    const Steps steps = accumulate(cost);
    points.clear();
    DTWPoint point{steps.getRows() - 1, cols - padding.endColMargin - padding.startCol - 1};
    while (true) {
        points.push_back({padding.startRow + point.row, padding.startCol + point.col});
        // Checked before the step is read, because the first cell has none. Cells of the first row
        // never lead up and those of the first column never lead left, so the trace cannot leave
        // the window.
        if (point == DTWPoint{}) break;
        switch (steps.at(point)) {
        case Step::Up: --point.row; break;
        case Step::Left: --point.col; break;
        case Step::Diagonal: --point.row, --point.col; break;
        case Step::None: throw std::runtime_error("Invalid cost matrix for DTW path calculation.");
        }
    }
}

// Reversing between the two calls lets the same trimming serve both ends; it relies on calculate
// having left the last point first.
void DynamicTimeWarpingPath::postProcess() {
    trimStraightStart(points);
    std::ranges::reverse(points);
    trimStraightStart(points);
}

void DynamicTimeWarpingPath::calculateOptimalPadding() {
    DTWPoint corner;
    longestDiagonal = 0;
    int run = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        // Counts steps, not cells; a straight step starts the count again.
        run = isStraightStep(points[i - 1], points[i]) ? 0 : run + 1;
        if (run <= longestDiagonal) continue;
        longestDiagonal = run;
        // The path may be in either order.
        corner = std::ranges::min(points[i], points[i - run], {}, &DTWPoint::row);
    }
    if (longestDiagonal == 0) return;
    // A run of 10 steps has 11 cells; 3 go at either end, which leaves 5. A run of 1 step gets
    // margin 0 and keeps both its cells.
    const int margin = std::min(MinMargin, longestDiagonal / 2);
    setWindow({corner.row + margin, corner.col + margin}, longestDiagonal + 1 - 2 * margin);
}

// Needs the points in the order that postProcess leaves. A path that begins at (3, 5) is continued
// back to (0, 2).
DTWPoint DynamicTimeWarpingPath::first() const {
    const auto [row, col] = points.front();
    const int distance = std::min(row, col);
    return {row - distance, col - distance};
}

// In a matrix of 10 by 10, an end at (7, 5) is continued to (9, 7), where the rows run out first.
DTWPoint DynamicTimeWarpingPath::last() const {
    const auto [row, col] = points.back();
    const int distance = std::min(rows - 1 - row, cols - 1 - col);
    return {row + distance, col + distance};
}

void DynamicTimeWarpingPath::plot(const std::string& path, bool overlay) const {
    Plotter plotter = overlay ? Plotter(path) : Plotter(PlotterParams{.width = rows, .height = cols});
    for (const auto& [row, col] : points) plotter.setColor(row, col, PathColor);
    plotter.plot(path);
}

} // namespace dspunits
