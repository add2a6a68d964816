#pragma once

// The alignment's cost and path as they come from whole matrices, every cell kept: what the banded and
// streamed ones are held against.

#include "dspunits/alignment/costmatrix.h"
#include "dspunits/alignment/dynamictimewarpingpath.h"

#include <algorithm>
#include <vector>

namespace fixtures {

// Each cell compares up to 250 cells before and after the diagonal of its score row with those of its
// recording row.
inline dspunits::Matrix<float> rawCostFrom(const dspunits::SelfSimilarityMatrix& score,
                                           const dspunits::SelfSimilarityMatrix& recording) {
    const int rows = score.getMaxFrames();
    const int cols = recording.getMaxFrames();
    std::vector<std::vector<float>> scoreRows;
    std::vector<std::vector<float>> recordingRows;
    for (int row = 0; row < rows; ++row) scoreRows.push_back(score.rowAt(row));
    for (int col = 0; col < cols; ++col) recordingRows.push_back(recording.rowAt(col));
    dspunits::Matrix<float> raw(rows, cols);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const dspunits::Frame a = scoreRows[row];
            const dspunits::Frame b = recordingRows[col];
            const int before = std::min({250, row, col});
            const int after = std::min({250, rows - 1 - row, cols - 1 - col});
            raw[row][col] =
                dspunits::CostMatrix::compareLinear(a.subspan(row - before, before),
                                                    b.subspan(col - before, before)) +
                dspunits::CostMatrix::compareLinear(a.subspan(row + 1, after), b.subspan(col + 1, after));
        }
    }
    return raw;
}

// Each cell the mean of up to 21 raw cells along its diagonal, then each row's mean and after it each
// column's moved halfway to 0.5.
inline dspunits::Matrix<float> valuesFrom(const dspunits::Matrix<float>& raw) {
    const int rows = raw.getRows();
    const int cols = raw.getCols();
    dspunits::Matrix<float> values(rows, cols);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            float sum = 0;
            const int from = -std::min({10, row, col});
            const int to = std::min({10, rows - 1 - row, cols - 1 - col});
            for (int k = from; k <= to; ++k) sum += raw[row + k][col + k];
            values[row][col] = sum / static_cast<float>(to - from + 1);
        }
    }
    std::vector<double> columnSums(cols);
    for (int row = 0; row < rows; ++row) {
        double sum = 0;
        for (const float value : values[row]) sum += value;
        for (int col = 0; col < cols; ++col) {
            values[row][col] += static_cast<float>((0.5 - sum / cols) / 2);
            columnSums[col] += values[row][col];
        }
    }
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col)
            values[row][col] += static_cast<float>((0.5 - columnSums[col] / rows) / 2);
    }
    return values;
}

// The cheapest path through the window from the whole accumulated cost, traced back from its end, where the
// diagonal wins among equal predecessors and then the left one; straight runs at its ends are trimmed.
inline std::vector<dspunits::DTWPoint> pathThrough(const dspunits::Matrix<float>& cost,
                                                   dspunits::DTWPadding window) {
    constexpr double Unreachable = 999999999;
    const int height = cost.getRows() - window.endRowMargin - window.startRow;
    const int width = cost.getCols() - window.endColMargin - window.startCol;
    dspunits::Matrix<double> accumulated(height, width);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            double cheapest = Unreachable;
            if (row > 0) cheapest = std::min(cheapest, accumulated[row - 1][col]);
            if (row > 0 && col > 0) cheapest = std::min(cheapest, accumulated[row - 1][col - 1]);
            if (col > 0) cheapest = std::min(cheapest, accumulated[row][col - 1]);
            accumulated[row][col] =
                cost[window.startRow + row][window.startCol + col] + (cheapest < Unreachable ? cheapest : 0);
        }
    }
    std::vector<dspunits::DTWPoint> points;
    dspunits::DTWPoint point{height - 1, width - 1};
    while (true) {
        points.push_back({window.startRow + point.row, window.startCol + point.col});
        if (point == dspunits::DTWPoint{}) break;
        double best = accumulated[point.row][point.col] + 1;
        dspunits::DTWPoint next = point;
        for (const dspunits::DTWPoint from : {dspunits::DTWPoint{point.row - 1, point.col},
                                              {point.row, point.col - 1},
                                              {point.row - 1, point.col - 1}}) {
            if (from.row >= 0 && from.col >= 0 && accumulated[from.row][from.col] <= best) {
                best = accumulated[from.row][from.col];
                next = from;
            }
        }
        if (next == point) return {};
        point = next;
    }
    const auto trimStart = [&] {
        auto start = points.begin();
        while (points.end() - start > 1 && (start[0].row == start[1].row || start[0].col == start[1].col))
            ++start;
        points.erase(points.begin(), start);
    };
    trimStart();
    std::ranges::reverse(points);
    trimStart();
    return points;
}

} // namespace fixtures
