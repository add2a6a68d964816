#include "dspunits/alignment/costmatrix.h"

#include "dspunits/plot/plotter.h"

#include <array>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace dspunits {
namespace {

// How many neighbours are compared on either side, and how many cells smoothed on either side.
constexpr int Context = 250;
constexpr int Blur = 10;

// A recording may begin anywhere, so the distance in time says nothing.
constexpr float TimePenaltyPerSecond = 0;

constexpr double TargetMean = 0.5;
constexpr double MaxCosineDistance = 10;
constexpr float PlotRange = 0.1f;

// The contexts of this many score steps stay in the first-level cache while the recording streams past.
constexpr int RowsPerPass = 8;

float compareContexts(Frame scoreRow, int step, Frame recordingRow, int pulse) {
    const int before = std::min({Context, step, pulse});
    const auto after =
        std::min<size_t>({Context, scoreRow.size() - 1 - step, recordingRow.size() - 1 - pulse});
    return CostMatrix::compareLinear(scoreRow.subspan(step - before, before),
                                     recordingRow.subspan(pulse - before, before)) +
           CostMatrix::compareLinear(scoreRow.subspan(step + 1, after),
                                     recordingRow.subspan(pulse + 1, after));
}

float halfwayToTarget(double sum, int count) {
    return static_cast<float>((TargetMean - sum / count) / 2);
}

} // namespace

CostMatrix::CostMatrix(const SelfSimilarityMatrix& score, const SelfSimilarityMatrix& recording,
                       const utils::Worker* worker)
    : worker(worker), rows(score.getMaxFrames()), cols(recording.getMaxFrames()), rawCost(rows, cols),
      values(rows, cols) {
    computeRawCost(score, recording);
    applyBlur();
    normalize();
}

float CostMatrix::compareLinear(Frame score, Frame recording) {
    if (score.empty()) return 0;
    const auto term = [&](size_t k) { return (1 - recording[k]) * std::abs(score[k] - recording[k]); };

    // This is the alignment's hottest loop. Separate sums let the compiler vectorise it, and are short enough
    // to do without double precision.
    constexpr size_t Lanes = 8;
    std::array<float, Lanes> sums{};
    size_t k = 0;
    for (; k + Lanes <= score.size(); k += Lanes) {
        for (size_t lane = 0; lane < Lanes; ++lane) sums[lane] += term(k + lane);
    }
    float sum = std::reduce(sums.begin(), sums.end());
    for (; k < score.size(); ++k) sum += term(k);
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

void CostMatrix::computeRawCost(const SelfSimilarityMatrix& score, const SelfSimilarityMatrix& recording) {
    for (int firstRow = 0; firstRow < rows; firstRow += RowsPerPass) {
        utils::throwIfCancelled(worker);
        for (int col = 0; col < cols; ++col) {
            const Frame recordingRow = recording.resultAt(col);
            const float recordingTime = recording.timeAt(col);
            for (int row = firstRow; row < std::min(rows, firstRow + RowsPerPass); ++row) {
                rawCost[row][col] = timePenaltyLinear(score.timeAt(row), recordingTime) +
                                    compareContexts(score.resultAt(row), row, recordingRow, col);
            }
        }
    }
}

void CostMatrix::applyBlur() {
    for (int row = 0; row < rows; ++row) {
        utils::throwIfCancelled(worker);
        for (int col = 0; col < cols; ++col) {
            const int before = std::min({Blur, row, col});
            const int after = std::min({Blur, rows - 1 - row, cols - 1 - col});
            values[row][col] = rawCost.diagonalMean<float>(row - before, col - before, before + 1 + after);
        }
    }
}

void CostMatrix::normalize() {
    std::vector<double> columnSums(cols);
    for (int row = 0; row < rows; ++row) {
        utils::throwIfCancelled(worker);
        const std::span<float> cells = values[row];
        const float shift = halfwayToTarget(std::accumulate(cells.begin(), cells.end(), 0.0), cols);
        for (int col = 0; col < cols; ++col) {
            cells[col] += shift;
            columnSums[col] += cells[col];
        }
    }
    for (int row = 0; row < rows; ++row) {
        utils::throwIfCancelled(worker);
        for (int col = 0; col < cols; ++col) values[row][col] += halfwayToTarget(columnSums[col], rows);
    }
}

void CostMatrix::plot(const std::string& path) const {
    Plotter plotter({.width = rows, .height = cols, .range = PlotRange});
    for (int row = 0; row < rows; ++row) plotter.receive(values[row]);
    plotter.plot(path);
}

} // namespace dspunits
