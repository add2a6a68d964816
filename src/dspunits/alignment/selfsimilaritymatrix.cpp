#include "dspunits/alignment/selfsimilaritymatrix.h"

#include "dspunits/notes.h"
#include "dspunits/plot/plotter.h"
#include "utils/numbers.h"

#include <array>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace dspunits {
namespace {

constexpr float DiagonalValue = 1.0f / NotesPerOctave;
constexpr float BeyondAnyDistance = 999999;

// Counts values in a hundred equal bins. The highest value itself falls outside them.
class Histogram {
public:
    static constexpr int Bins = 100;

    Histogram(float low, float high) : low(low), width((high - low) / Bins) {
        for (int bin = 0; bin < Bins; ++bin) tops[bin] = low + static_cast<float>(bin + 1) * width;
    }

    void add(float value) {
        // Division finds the bin but for rounding, which the comparisons then settle.
        int bin = std::clamp(utils::truncateTo<int>((value - low) / width), 0, Bins - 1);
        while (bin > 0 && tops[bin - 1] > value) --bin;
        while (bin < Bins - 1 && tops[bin] <= value) ++bin;
        if (tops[bin] > value) ++counts[bin];
    }

    // Distances bunch in the middle, so a lower top raises their mean position and a higher bottom lowers it.
    std::pair<float, float> rangeWithMean(float mean) const {
        int lower = 0;
        int upper = Bins - 1;
        const auto current = [&] { return getAvgToneFromQuantizedTones(counts, lower, upper); };
        while (upper > 1 && current() < mean) --upper;
        while (lower + 1 < upper && current() > mean) ++lower;
        return {tops[lower], tops[upper]};
    }

private:
    float low;
    float width;
    std::array<float, Bins> tops{};
    std::array<int, Bins> counts{};
};

} // namespace

float getAvgToneFromQuantizedTones(std::span<const int> counts, int from, int to) {
    const float binWidth = 1 / static_cast<float>(to - from);
    double weighted = 0;
    double total = 0;
    for (int bin = from; bin < to; ++bin) {
        weighted += counts[bin] * double{static_cast<float>(bin - from) * binWidth};
        total += counts[bin];
    }
    return static_cast<float>(weighted / total);
}

SelfSimilarityMatrix::SelfSimilarityMatrix(const Region& region, const utils::Worker* worker)
    : Sink(static_cast<int>(region.stepCount())), region(region), worker(worker) {}

float SelfSimilarityMatrix::compareLinear(Frame a, Frame b) {
    double sum = 0;
    for (size_t k = 0; k < a.size(); ++k) sum += std::abs(a[k] - b[k]);
    if (std::isnan(sum)) throw std::runtime_error("found NaN while creating ssm matrix");
    return a.empty() ? 0 : static_cast<float>(sum / static_cast<double>(a.size()));
}

float SelfSimilarityMatrix::compareEuclidian(Frame a, Frame b) {
    const auto hasNaN = [](Frame frame) {
        return std::ranges::any_of(frame, [](float x) { return std::isnan(x); });
    };
    if (hasNaN(a) || hasNaN(b)) throw std::runtime_error("Found NaN in SSMUnit");
    const double dot = std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
    return static_cast<float>(std::sqrt(std::max<double>(DiagonalValue, dot)));
}

void SelfSimilarityMatrix::beforeReceiveFirstFrame(Frame frame) {
    inputFrames = Matrix<float>(maxFrames, static_cast<int>(frame.size()));
    inputFrames.fill(0);
}

void SelfSimilarityMatrix::receiveFrame(Frame frame) {
    std::ranges::copy(frame, inputFrames[received].begin());
}

void SelfSimilarityMatrix::afterReceiveLastFrame(Frame /*frame*/) {
    initResult(DiagonalValue);
    compare();
}

void SelfSimilarityMatrix::initResult(float value) {
    result.emplace(maxFrames, maxFrames);
    for (int row = 0; row < maxFrames; ++row) {
        utils::throwIfCancelled(worker);
        std::ranges::fill((*result)[row], value);
    }
}

void SelfSimilarityMatrix::compare() {
    requireInited();
    for (int row = 0; row < maxFrames; ++row) {
        utils::throwIfCancelled(worker);
        const std::span<float> cells = (*result)[row];
        for (int col = 0; col < maxFrames; ++col) {
            if (col != row) cells[col] = compareFunc(inputFrames[row], inputFrames[col]);
        }
    }
}

const Matrix<float>& SelfSimilarityMatrix::getResult() const {
    if (!result) throw std::runtime_error("SSM result not ready");
    return *result;
}

void SelfSimilarityMatrix::requireInited() const {
    if (!result) throw std::runtime_error("SelfSimilarityMatrix result not inited");
}

void SelfSimilarityMatrix::forEachOffDiagonal(auto visit) const {
    const Matrix<float>& cells = getResult();
    for (int row = 0; row < maxFrames; ++row) {
        utils::throwIfCancelled(worker);
        for (const float cell : cells[row].first(row)) visit(cell);
        for (const float cell : cells[row].subspan(row + 1)) visit(cell);
    }
}

std::pair<float, float> SelfSimilarityMatrix::findExtremes() const {
    float min = BeyondAnyDistance;
    float max = -BeyondAnyDistance;
    forEachOffDiagonal([&](float cell) {
        min = std::min(min, cell);
        max = std::max(max, cell);
    });
    return {min, max};
}

void SelfSimilarityMatrix::normalize(float min, float max) {
    const int rows = getResult().getRows();
    if (max == 0) std::tie(min, max) = findExtremes();
    const float range = max > min ? max - min : 1;
    for (int row = 0; row < rows; ++row) {
        utils::throwIfCancelled(worker);
        for (float& cell : (*result)[row]) cell = std::min(1.0f, std::max(0.0f, cell - min) / range);
    }
}

SSMLevels SelfSimilarityMatrix::getLevels() const {
    int64_t zeros = 0;
    int64_t ones = 0;
    double sum = 0;
    forEachOffDiagonal([&](float cell) {
        zeros += cell == 0;
        ones += cell == 1;
        sum += cell;
    });
    const auto perCell = [this](double total) {
        return static_cast<float>(total / maxFrames / (maxFrames - 1));
    };
    return {.zeros = perCell(zeros), .mean = perCell(sum), .ones = perCell(ones)};
}

void SelfSimilarityMatrix::setLevels(SSMLevels levels) {
    const auto [low, high] = findExtremes();
    Histogram histogram(low, high);
    forEachOffDiagonal([&](float cell) { histogram.add(cell); });
    const auto [min, max] = histogram.rangeWithMean(levels.mean);
    normalize(min, max);
}

float SelfSimilarityMatrix::timeAt(int step) const {
    const float length = region.endTime - region.startTime;
    return region.startTime + length * static_cast<float>(step) / static_cast<float>(maxFrames);
}

void SelfSimilarityMatrix::plot(const std::string& path, float range) const {
    requireInited();
    Plotter plotter({.width = maxFrames, .height = maxFrames, .range = range});
    for (int row = 0; row < maxFrames; ++row) plotter.receive(resultAt(row));
    plotter.plot(path);
}

} // namespace dspunits
