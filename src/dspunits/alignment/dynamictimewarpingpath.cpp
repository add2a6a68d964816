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

constexpr double Unreachable = 999999999;
constexpr int MinMargin = 3;
constexpr Rgb PathColor{.green = 255};

int wholeSteps(float seconds, float secondsPerStep) {
    return std::max(0, utils::truncateTo<int>(seconds / secondsPerStep));
}

bool isStraightStep(DTWPoint from, DTWPoint to) {
    return from.row == to.row || from.col == to.col;
}

void trimStraightStart(std::vector<DTWPoint>& points) {
    auto start = points.begin();
    while (points.end() - start > 1 && isStraightStep(start[0], start[1])) ++start;
    points.erase(points.begin(), start);
}

// Among equally cheap predecessors the diagonal one wins, then the left one.
DTWPoint cheapestPredecessor(const Matrix<double>& accumulated, DTWPoint point) {
    const auto [row, col] = point;
    // Balancing leaves some costs below zero, so a predecessor may be a little dearer than the cell itself.
    double best = accumulated[row][col] + 1;
    std::optional<DTWPoint> choice;
    for (const DTWPoint from : {DTWPoint{row - 1, col}, DTWPoint{row, col - 1}, DTWPoint{row - 1, col - 1}}) {
        if (from.row >= 0 && from.col >= 0 && accumulated[from.row][from.col] <= best) {
            best = accumulated[from.row][from.col];
            choice = from;
        }
    }
    if (!choice) throw std::runtime_error("Invalid cost matrix for DTW path calculation.");
    return *choice;
}

} // namespace

DynamicTimeWarpingPath::DynamicTimeWarpingPath(const Cost& cost, DTWPadding estimate,
                                               const utils::Worker* worker)
    : worker(worker), rows(cost.getRows()), cols(cost.getCols()) {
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
    const int length = std::min(cost.getRows() - row, cost.getCols() - col);
    if (row < 0 || col < 0 || length <= 0) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (int k = 0; k < length; ++k) sum += cost[row + k][col + k];
    return sum / length;
}

void DynamicTimeWarpingPath::findOptimalPadding(DTWPadding estimate, const Cost& cost) {
    const int radius = std::min({SearchRadius, rows / 2, cols / 2});
    DTWPoint start{.row = estimate.startRow + std::max(0, radius - estimate.startCol),
                   .col = std::max(0, estimate.startCol - radius)};
    std::optional<DTWPoint> bestStart;
    double best = Unreachable;
    for (int offset = -radius; offset <= radius; ++offset) {
        // A diagonal that starts outside the matrix costs NaN, and so is never the best.
        const double penalty = OutermostPenalty * std::abs(offset) / std::max(1, radius);
        if (const double total = penalty + getDiagonalCostAt(start.row, start.col, cost); total < best) {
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

// The cost of the cheapest way to each cell of the window, counted from the window's own corner.
Matrix<double> DynamicTimeWarpingPath::accumulate(const Cost& cost) const {
    const int height = rows - padding.endRowMargin - padding.startRow;
    const int width = cols - padding.endColMargin - padding.startCol;
    if (height <= 0 || width <= 0) throw std::runtime_error("Invalid DTW padding");

    Matrix<double> accumulated(height, width);
    for (int row = 0; row < height; ++row) {
        utils::throwIfCancelled(worker);
        const auto costs = cost[padding.startRow + row].subspan(padding.startCol);
        for (int col = 0; col < width; ++col) {
            double cheapest = Unreachable;
            if (row > 0) cheapest = std::min(cheapest, accumulated[row - 1][col]);
            if (row > 0 && col > 0) cheapest = std::min(cheapest, accumulated[row - 1][col - 1]);
            if (col > 0) cheapest = std::min(cheapest, accumulated[row][col - 1]);
            accumulated[row][col] = costs[col] + (cheapest < Unreachable ? cheapest : 0);
        }
    }
    return accumulated;
}

void DynamicTimeWarpingPath::calculate(const Cost& cost) {
    const Matrix<double> accumulated = accumulate(cost);
    points.clear();
    DTWPoint point{accumulated.getRows() - 1, accumulated.getCols() - 1};
    while (true) {
        points.push_back({padding.startRow + point.row, padding.startCol + point.col});
        if (point == DTWPoint{}) break;
        point = cheapestPredecessor(accumulated, point);
    }
}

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
        run = isStraightStep(points[i - 1], points[i]) ? 0 : run + 1;
        if (run <= longestDiagonal) continue;
        longestDiagonal = run;
        // The path may be in either order.
        corner = std::ranges::min(points[i], points[i - run], {}, &DTWPoint::row);
    }
    if (longestDiagonal == 0) return;
    const int margin = std::min(MinMargin, longestDiagonal / 2);
    setWindow({corner.row + margin, corner.col + margin}, longestDiagonal + 1 - 2 * margin);
}

DTWPoint DynamicTimeWarpingPath::first() const {
    const auto [row, col] = points.front();
    const int distance = std::min(row, col);
    return {row - distance, col - distance};
}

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
