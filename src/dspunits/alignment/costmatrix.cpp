#include "dspunits/alignment/costmatrix.h"

#include "dspunits/plot/plotter.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace dspunits {
namespace {

// How many neighbours are compared on either side, and how many cells smoothed on either side.
constexpr size_t Context = 250;
constexpr int Blur = 10;

// A recording may begin anywhere, so the distance in time says nothing.
constexpr float TimePenaltyPerSecond = 0;

constexpr double TargetMean = 0.5;
constexpr double MaxCosineDistance = 10;
constexpr float PlotRange = 0.1f;

// The contexts of this many score steps stay in the first-level cache while the recording streams past.
constexpr int RowsPerPass = 8;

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

// A step's time, and its distances from its neighbours on either side.
struct Step {
    float time;
    Frame before;
    Frame after;
};

std::vector<Step> stepsOf(const SelfSimilarityMatrix& matrix) {
    std::vector<Step> steps;
    steps.reserve(matrix.getMaxFrames());
    for (int index = 0; index < matrix.getMaxFrames(); ++index) {
        const Frame row = matrix.resultAt(index);
        steps.push_back({matrix.timeAt(index), row.first(index), row.subspan(index + 1)});
    }
    return steps;
}

float costOf(const Step& step, const Step& pulse) {
    const size_t before = std::min({Context, step.before.size(), pulse.before.size()});
    const size_t after = std::min({Context, step.after.size(), pulse.after.size()});
    return CostMatrix::timePenaltyLinear(step.time, pulse.time) +
           CostMatrix::compareLinear(step.before.last(before), pulse.before.last(before)) +
           CostMatrix::compareLinear(step.after.first(after), pulse.after.first(after));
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

void CostMatrix::computeRawCost(const SelfSimilarityMatrix& score, const SelfSimilarityMatrix& recording) {
    const std::vector<Step> steps = stepsOf(score);
    const std::vector<Step> pulses = stepsOf(recording);
    for (int firstRow = 0; firstRow < rows; firstRow += RowsPerPass) {
        utils::throwIfCancelled(worker);
        const int endRow = std::min(rows, firstRow + RowsPerPass);
        for (int col = 0; col < cols; ++col) {
            for (int row = firstRow; row < endRow; ++row) rawCost[row][col] = costOf(steps[row], pulses[col]);
        }
    }
}

void CostMatrix::applyBlur() {
    for (int row = 0; row < rows; ++row) {
        utils::throwIfCancelled(worker);
        const int above = std::min(Blur, row);
        const int below = std::min(Blur, rows - 1 - row);
        const std::span<float> cells = values[row];
        std::ranges::fill(cells, 0.0f);
        for (int k = -above; k <= below; ++k) {
            const Frame source = rawCost[row + k];
            const int end = std::min(cols, cols - k);
            for (int col = std::max(0, -k); col < end; ++col) cells[col] += source[col + k];
        }
        for (int col = 0; col < cols; ++col) {
            cells[col] /= static_cast<float>(std::min(above, col) + 1 + std::min(below, cols - 1 - col));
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
