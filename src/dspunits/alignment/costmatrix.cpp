#include "dspunits/alignment/costmatrix.h"

#include "dspunits/plot/plotter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <thread>

namespace dspunits {
namespace {

// How many neighbours are compared on either side, and how many cells smoothed on either side.
constexpr size_t Context = SelfSimilarityMatrix::Reach;
constexpr int Blur = 10;

// A recording may begin anywhere, so the distance in time says nothing.
constexpr float TimePenaltyPerSecond = 0;

constexpr double TargetMean = 0.5;
constexpr double MaxCosineDistance = 10;
constexpr float PlotRange = 0.1f;

// The contexts of this many score steps stay in the first-level cache while the recording streams past.
constexpr int RowsPerPass = 8;
// The raw rows that smoothing a row reads, and those made ahead of it, fit in so many.
constexpr int RawRowsKept = 32;
static_assert(RawRowsKept >= 2 * Blur + RowsPerPass);
// The cells of the raw cost do not depend on one another, so that a long row is shared out by columns between
// a few threads, each of which makes a cell just as one thread would. Fewer cells are not worth a thread.
constexpr unsigned MostThreads = 4;
constexpr int CellsPerThread = 4096;

// The weighted difference is the alignment's hottest loop. It is written in vectors because a compiler may
// not reorder a sum of floats, and these sums are short enough to do without double precision.
using Floats = float __attribute__((vector_size(16)));
using Bits = int32_t __attribute__((vector_size(16)));
constexpr size_t Lanes = sizeof(Floats) / sizeof(float);

Floats weightedDifferences(const float* score, const float* recording) {
    Floats a;
    Floats b;
    std::memcpy(&a, score, sizeof a);
    std::memcpy(&b, recording, sizeof b);
    const Bits withoutSign = std::bit_cast<Bits>(a - b) & INT32_MAX;
    return (1 - b) * std::bit_cast<Floats>(withoutSign);
}

float halfwayToTarget(double sum, int count) {
    return static_cast<float>((TargetMean - sum / count) / 2);
}

} // namespace

std::vector<CostMatrix::Step> CostMatrix::stepsOf(const SelfSimilarityMatrix& matrix) {
    std::vector<Step> steps;
    steps.reserve(matrix.getMaxFrames());
    for (int index = 0; index < matrix.getMaxFrames(); ++index) {
        steps.push_back({matrix.timeAt(index), matrix.before(index), matrix.after(index)});
    }
    return steps;
}

CostMatrix::CostMatrix(const SelfSimilarityMatrix& score, const SelfSimilarityMatrix& recording,
                       utils::Progress progress, std::optional<Diagonals> kept, size_t mostStoredCells)
    : progress(progress), rows(score.getMaxFrames()), cols(recording.getMaxFrames()), steps(stepsOf(score)),
      pulses(stepsOf(recording)) {
    if (static_cast<size_t>(rows) * cols <= mostStoredCells) stored.emplace(rows, cols);
    balance(kept);
}

float CostMatrix::compareLinear(Frame score, Frame recording) {
    if (score.empty()) return 0;
    // Two sums, so that one addition need not wait for the other.
    Floats even{};
    Floats odd{};
    size_t k = 0;
    for (; k + 2 * Lanes <= score.size(); k += 2 * Lanes) {
        even += weightedDifferences(&score[k], &recording[k]);
        odd += weightedDifferences(&score[k + Lanes], &recording[k + Lanes]);
    }
    even += odd;
    float sum = (even[0] + even[2]) + (even[1] + even[3]);
    for (; k < score.size(); ++k) sum += (1 - recording[k]) * std::abs(score[k] - recording[k]);
    return 2 * sum / static_cast<float>(score.size());
}

float CostMatrix::compareEuclidian(Frame a, Frame b) {
    const auto dot = [](Frame x, Frame y) { return std::inner_product(x.begin(), x.end(), y.begin(), 0.0); };
    const double norms = std::sqrt(dot(a, a)) * std::sqrt(dot(b, b));
    if (std::isnan(norms)) throw std::runtime_error("Found NaN in CostMatrix");
    if (norms <= 0) return 1;
    return static_cast<float>(MaxCosineDistance * std::max(0.0, 1 - dot(a, b) / norms));
}

float CostMatrix::timePenaltyLinear(float scoreTime, float recordingTime) {
    return std::abs(scoreTime - recordingTime) * TimePenaltyPerSecond;
}

float CostMatrix::rawCostAt(int row, int col) const {
    const Step& step = steps[row];
    const Step& pulse = pulses[col];
    const size_t before = std::min({Context, step.before.size(), pulse.before.size()});
    const size_t after = std::min({Context, step.after.size(), pulse.after.size()});
    return timePenaltyLinear(step.time, pulse.time) +
           compareLinear(step.before.last(before), pulse.before.last(before)) +
           compareLinear(step.after.first(after), pulse.after.first(after));
}

// Each cell is the mean of the raw cost along its diagonal, up to Blur cells either way within the matrix,
// summed from the upper left. The raw rows are made a few at a time into a ring that holds those in reach.
void CostMatrix::forEachSmoothedRow(int firstRow, int endRow, int firstCol, int endCol,
                                    const RowVisitor& visit) const {
    const int firstRawCol = std::max(0, firstCol - Blur);
    const int endRawCol = std::min(cols, endCol + Blur);
    const int width = endRawCol - firstRawCol;
    const int threadCount =
        static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, MostThreads));
    const int endRawRow = std::min(rows, endRow + Blur);
    Matrix<float> raw(RawRowsKept, width);
    const auto rawRow = [&](int row) { return raw[row % RawRowsKept]; };
    std::vector<float> smoothed(std::max(0, endCol - firstCol));
    int made = std::max(0, firstRow - Blur);
    for (int row = firstRow; row < endRow; ++row) {
        progress.throwIfCancelled();
        while (made < std::min(endRawRow, row + Blur + 1)) {
            const int end = std::min(endRawRow, made + RowsPerPass);
            const auto makeColumns = [&, made](int first, int last) {
                for (int col = first; col < last; ++col) {
                    for (int r = made; r < end; ++r) rawRow(r)[col - firstRawCol] = rawCostAt(r, col);
                }
            };
            const int threads = std::clamp(width * (end - made) / CellsPerThread, 1, threadCount);
            std::vector<std::jthread> helpers;
            const auto columnAt = [&](int part) { return firstRawCol + width * part / threads; };
            for (int part = 1; part < threads; ++part)
                helpers.emplace_back(makeColumns, columnAt(part), columnAt(part + 1));
            makeColumns(columnAt(0), columnAt(1));
            helpers.clear();
            made = end;
        }
        // Away from the left and right borders every cell sums the same rows, which lets the sums run
        // along the row; each cell still adds its terms in the same order.
        const int above = std::min(Blur, row);
        const int below = std::min(Blur, rows - 1 - row);
        std::array<const float*, 2 * Blur + 1> diagonal{};
        for (int k = -above; k <= below; ++k) diagonal[k + Blur] = rawRow(row + k).data() + k - firstRawCol;
        const int firstInner = std::clamp(above, firstCol, endCol);
        const int endInner = std::clamp(cols - below, firstInner, endCol);
        const std::span<float> inner =
            std::span(smoothed).subspan(firstInner - firstCol, endInner - firstInner);
        std::ranges::fill(inner, 0.0f);
        for (int k = -above; k <= below; ++k) {
            const float* source = diagonal[k + Blur] + firstInner;
            for (size_t i = 0; i < inner.size(); ++i) inner[i] += source[i];
        }
        const auto count = static_cast<float>(above + 1 + below);
        for (float& cell : inner) cell /= count;
        for (int col = firstCol; col < endCol; ++col) {
            if (col == firstInner) col = endInner;
            if (col >= endCol) break;
            const int from = -std::min(above, col);
            const int to = std::min(below, cols - 1 - col);
            float sum = 0;
            for (int k = from; k <= to; ++k) sum += diagonal[k + Blur][col];
            smoothed[col - firstCol] = sum / static_cast<float>(to - from + 1);
        }
        visit(row, smoothed);
    }
}

// The one pass that makes the whole cost: it finds the shifts, and keeps the cells of the diagonals.
void CostMatrix::balance(std::optional<Diagonals> kept) {
    const auto [first, last] = kept.value_or(Diagonals{-rows + 1, cols - 1});
    firstKept = std::max(first, -rows + 1);
    const int endKept = std::min(last, cols - 1) + 1;
    for (int offset = firstKept; offset < endKept; ++offset) {
        keptDiagonals.emplace_back().reserve(
            std::min(rows - std::max(0, -offset), cols - std::max(0, offset)));
    }
    rowShifts.resize(rows);
    std::vector<double> columnSums(cols);
    std::vector<float> unstored(cols);
    forEachSmoothedRow(0, rows, 0, cols, [&](int row, Frame cells) {
        progress.checkpoint(static_cast<double>(row) / rows);
        const std::span<float> shifted = stored ? (*stored)[row] : std::span<float>(unstored);
        rowShifts[row] = halfwayToTarget(std::accumulate(cells.begin(), cells.end(), 0.0), cols);
        for (int col = 0; col < cols; ++col) {
            shifted[col] = cells[col] + rowShifts[row];
            columnSums[col] += shifted[col];
        }
        for (int col = std::max(0, row + firstKept); col < std::min(cols, row + endKept); ++col) {
            keptDiagonals[col - row - firstKept].push_back(shifted[col]);
        }
    });
    columnShifts.resize(cols);
    for (int col = 0; col < cols; ++col) columnShifts[col] = halfwayToTarget(columnSums[col], rows);
    for (int offset = firstKept; offset < endKept; ++offset) {
        std::vector<float>& cells = keptDiagonals[offset - firstKept];
        for (size_t k = 0; k < cells.size(); ++k) cells[k] += columnShifts[std::max(0, offset) + k];
    }
}

double CostMatrix::getDiagonalCostAt(int row, int col) const {
    const int length = std::min(rows - row, cols - col);
    if (row < 0 || col < 0 || length <= 0) return std::numeric_limits<double>::quiet_NaN();
    const int offset = col - row;
    if (offset < firstKept || offset >= firstKept + std::ssize(keptDiagonals))
        throw std::logic_error("The diagonal of the cost was not kept");
    const std::vector<float>& cells = keptDiagonals[offset - firstKept];
    const int start = std::min(row, col);
    double sum = 0;
    for (int k = 0; k < length; ++k) sum += cells[start + k];
    return sum / length;
}

void CostMatrix::forEachRow(int firstRow, int endRow, int firstCol, int endCol,
                            const RowVisitor& visit) const {
    std::vector<float> values(std::max(0, endCol - firstCol));
    if (stored) {
        for (int row = firstRow; row < endRow; ++row) {
            progress.throwIfCancelled();
            const Frame shifted = (*stored)[row].subspan(firstCol, values.size());
            for (size_t k = 0; k < values.size(); ++k) values[k] = shifted[k] + columnShifts[firstCol + k];
            visit(row, values);
        }
        return;
    }
    forEachSmoothedRow(firstRow, endRow, firstCol, endCol, [&](int row, Frame cells) {
        for (size_t k = 0; k < values.size(); ++k) {
            const float shifted = cells[k] + rowShifts[row];
            values[k] = shifted + columnShifts[firstCol + k];
        }
        visit(row, values);
    });
}

Matrix<float> CostMatrix::getRawCost() const {
    Matrix<float> raw(rows, cols);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) raw[row][col] = rawCostAt(row, col);
    }
    return raw;
}

Matrix<float> CostMatrix::getValues() const {
    Matrix<float> values(rows, cols);
    forEachRow(0, rows, 0, cols,
               [&](int row, Frame cells) { std::ranges::copy(cells, values[row].begin()); });
    return values;
}

void CostMatrix::plot(const std::string& path) const {
    Plotter plotter({.width = rows, .height = cols, .range = PlotRange});
    const Matrix<float> values = getValues();
    for (int row = 0; row < rows; ++row) plotter.receive(values[row]);
    plotter.plot(path);
}

} // namespace dspunits
