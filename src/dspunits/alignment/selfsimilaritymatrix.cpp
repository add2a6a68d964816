/*
 * Builds the matrix of distances between the steps of a region and rescales it to a wanted range
 * or mean. Frames are copied into rows as they arrive, and after the last one initResult lays out
 * the band and compare fills it. Cells outside the band come from the value in fill or from a new
 * comparison of their two frames. Either way they pass through the list of normalisations, which
 * normalize extends each time it rescales the band, so kept and computed cells stay in step.
 */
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

    void add(float value, int count = 1) {
        // Division finds the bin but for rounding, which the comparisons then settle.
        int bin = std::clamp(utils::truncateTo<int>((value - low) / width), 0, Bins - 1);
        while (bin > 0 && tops[bin - 1] > value) --bin;
        while (bin < Bins - 1 && tops[bin] <= value) ++bin;
        if (tops[bin] > value) counts[bin] += count;
    }

    // Distances bunch in the middle, so a lower top raises their mean position and a higher bottom lowers it.
    std::pair<float, float> rangeWithMean(float mean) const {
        int lower = 0;
        int upper = Bins - 1;
        // Empty bins have a mean of NaN, which makes both comparisons below false and ends the
        // loops. The limits on upper and lower keep at least one bin between them, without which
        // the bin width would divide by zero.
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

// A cell that is not a number becomes 0.
float rescaled(float cell, float min, float range) {
    // The 0.0f has to come first, as std::max returns its first argument when the other is NaN.
    // With a min of 0.2 and a range of 0.4, a cell of 0.5 becomes 0.75 and one of 0.7 is clipped
    // to 1.
    return std::min(1.0f, std::max(0.0f, cell - min) / range);
}

} // namespace

float getAvgToneFromQuantizedTones(std::span<const int> counts, int from, int to) {
    const float binWidth = 1 / static_cast<float>(to - from);
    double weighted = 0;
    double total = 0;
    for (int bin = from; bin < to; ++bin) {
        // A bin counts at its lower edge: the counts 1, 1, 2, 0 give (0.25 + 2 * 0.5) / 4 =
        // 0.3125.
        weighted += counts[bin] * double{static_cast<float>(bin - from) * binWidth};
        total += counts[bin];
    }
    return static_cast<float>(weighted / total);
}

SelfSimilarityMatrix::SelfSimilarityMatrix(const Region& region, utils::Progress progress)
    : Sink(static_cast<int>(region.stepCount())), region(region), progress(progress) {}

float SelfSimilarityMatrix::compareLinear(Frame a, Frame b) {
    double sum = 0;
    for (size_t k = 0; k < a.size(); ++k) sum += std::abs(a[k] - b[k]);
    // One NaN in either frame makes the whole sum NaN, so a single test after the loop is enough.
    if (std::isnan(sum)) throw std::runtime_error("found NaN while creating ssm matrix");
    return a.empty() ? 0 : static_cast<float>(sum / static_cast<double>(a.size()));
}

float SelfSimilarityMatrix::compareEuclidian(Frame a, Frame b) {
    const auto hasNaN = [](Frame frame) {
        return std::ranges::any_of(frame, [](float x) { return std::isnan(x); });
    };
    // Tested before the product, because std::max below would turn a NaN into DiagonalValue.
    if (hasNaN(a) || hasNaN(b)) throw std::runtime_error("Found NaN in SSMUnit");
    const double dot = std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
    return static_cast<float>(std::sqrt(std::max<double>(DiagonalValue, dot)));
}

void SelfSimilarityMatrix::beforeReceiveFirstFrame(Frame frame) {
    inputFrames = Matrix<float>(maxFrames, static_cast<int>(frame.size()));
    // A new matrix is unfilled, so a row whose frame never came would otherwise be compared with
    // undefined values.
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
    // At most 501 cells a row. With 1000 steps, row 600 keeps columns 350 to 850, while row 0
    // keeps 0 to 250 and its other slots stand for no column.
    band.emplace(maxFrames, std::min(maxFrames, 2 * Reach + 1));
    for (int row = 0; row < maxFrames; ++row) {
        progress.throwIfCancelled();
        std::ranges::fill((*band)[row], value);
    }
    fill = value;
    normalizations.clear();
}

void SelfSimilarityMatrix::compare() {
    requireInited();
    for (int row = 0; row < maxFrames; ++row) {
        progress.throwIfCancelled();
        const std::span<float> cells = (*band)[row];
        for (int col = firstKept(row); col < endKept(row); ++col) {
            // The diagonal is left as it was. Row 600 stores column 610 in slot 610 - 350 = 260.
            if (col != row) cells[col - firstKept(row)] = compareFunc(inputFrames[row], inputFrames[col]);
        }
    }
    // From here on the cells outside the band are computed with compareFunc at each use. After a
    // change of compareFunc, compare has to run again, or the two kinds of cell would hold
    // different measures.
    fill.reset();
    normalizations.clear();
}

const Matrix<float>& SelfSimilarityMatrix::getBand() const {
    if (!band) throw std::runtime_error("SSM result not ready");
    return *band;
}

void SelfSimilarityMatrix::requireInited() const {
    if (!band) throw std::runtime_error("SelfSimilarityMatrix result not inited");
}

float SelfSimilarityMatrix::normalized(float cell) const {
    // Order matters, as each step clips. With the pairs (0.2, 0.4) and (0.5, 0.5), a distance of
    // 0.5 becomes 0.75 and then 0.5.
    for (const auto& [min, range] : normalizations) cell = rescaled(cell, min, range);
    return cell;
}

float SelfSimilarityMatrix::computed(int row, int col) const {
    return normalized(fill ? *fill : compareFunc(inputFrames[row], inputFrames[col]));
}

float SelfSimilarityMatrix::cellAt(int row, int col) const {
    const Matrix<float>& cells = getBand();
    if (col >= firstKept(row) && col < endKept(row)) return cells[row][col - firstKept(row)];
    return computed(row, col);
}

std::vector<float> SelfSimilarityMatrix::rowAt(int row) const {
    std::vector<float> cells(maxFrames);
    for (int col = 0; col < maxFrames; ++col) cells[col] = cellAt(row, col);
    return cells;
}

Frame SelfSimilarityMatrix::before(int row) const {
    return getBand()[row].first(row - firstKept(row));
}

Frame SelfSimilarityMatrix::after(int row) const {
    // For row 600 of 1000 this is columns 601 to 850. The result is a view of the band, so it must
    // not be used after initResult has built a new one.
    return getBand()[row].subspan(row - firstKept(row) + 1, endKept(row) - row - 1);
}

// The usual measure is called directly, which lets the compiler inline it.
template <class Visit>
void SelfSimilarityMatrix::forEachComputed(int row, int first, int end, Visit visit) const {
    if (fill || compareFunc != compareLinear) {
        for (int col = first; col < end; ++col) visit(computed(row, col));
        return;
    }
    const Frame frame = inputFrames[row];
    for (int col = first; col < end; ++col) {
        visit(normalized(compareLinear(frame, inputFrames[col])));
    }
}

// Row by row, in the order in which the whole matrix would be read, since sums depend on it.
template <class Visit>
void SelfSimilarityMatrix::forEachOffDiagonal(Visit visit, utils::Progress stage) const {
    const Matrix<float>& cells = getBand();
    for (int row = 0; row < maxFrames; ++row) {
        stage.checkpoint(static_cast<double>(row) / maxFrames);
        const Frame kept = cells[row];
        const int first = firstKept(row);
        forEachComputed(row, 0, first, visit);
        for (int col = first; col < endKept(row); ++col) {
            if (col != row) visit(kept[col - first]);
        }
        forEachComputed(row, endKept(row), maxFrames, visit);
    }
}

// Each cell above the diagonal, standing also for its mirror below it.
template <class Visit>
void SelfSimilarityMatrix::forEachPair(Visit visit, utils::Progress stage) const {
    const Matrix<float>& cells = getBand();
    for (int row = 0; row < maxFrames; ++row) {
        stage.checkpoint(static_cast<double>(row) / maxFrames);
        const Frame kept = cells[row];
        const int first = firstKept(row);
        for (int col = row + 1; col < endKept(row); ++col) visit(kept[col - first]);
        // The cells left of the band were visited as pairs of earlier rows, so only those right of
        // it remain.
        forEachComputed(row, endKept(row), maxFrames, visit);
    }
}

std::pair<float, float> SelfSimilarityMatrix::findExtremes(utils::Progress stage) const {
    float min = BeyondAnyDistance;
    float max = -BeyondAnyDistance;
    forEachPair(
        [&](float cell) {
            min = std::min(min, cell);
            max = std::max(max, cell);
        },
        stage);
    return {min, max};
}

void SelfSimilarityMatrix::normalize(float min, float max) {
    getBand();
    if (max == 0) std::tie(min, max) = findExtremes(progress);
    // When all cells are equal, a range of 1 avoids a division by zero and they become 0.
    const float range = max > min ? max - min : 1;
    for (int row = 0; row < maxFrames; ++row) {
        progress.throwIfCancelled();
        for (float& cell : (*band)[row]) cell = rescaled(cell, min, range);
    }
    // Recorded for the cells outside the band, which are rescaled only when they are computed.
    normalizations.emplace_back(min, range);
}

SSMLevels SelfSimilarityMatrix::getLevels() const {
    int64_t zeros = 0;
    int64_t ones = 0;
    double sum = 0;
    forEachOffDiagonal(
        [&](float cell) {
            zeros += cell == 0;
            ones += cell == 1;
            sum += cell;
        },
        progress);
    const auto perCell = [this](double total) {
        // Two divisions, because maxFrames * (maxFrames - 1) overflows an int from 46342 steps on.
        // A single step has no cells off the diagonal and gives NaN.
        return static_cast<float>(total / maxFrames / (maxFrames - 1));
    };
    return {.zeros = perCell(zeros), .mean = perCell(sum), .ones = perCell(ones)};
}

void SelfSimilarityMatrix::setLevels(SSMLevels levels) {
    const auto [low, high] = findExtremes(progress.part(0, 0.5));
    Histogram histogram(low, high);
    // The histogram needs the extremes first, to place its bins. Each pair counts twice, for the
    // cell and its mirror.
    forEachPair([&](float cell) { histogram.add(cell, 2); }, progress.part(0.5, 1));
    const auto [min, max] = histogram.rangeWithMean(levels.mean);
    normalize(min, max);
}

float SelfSimilarityMatrix::timeAt(int step) const {
    const float length = region.endTime - region.startTime;
    // With 40 steps from 10 s to 30 s, step 10 lies at 15 s.
    return region.startTime + length * static_cast<float>(step) / static_cast<float>(maxFrames);
}

void SelfSimilarityMatrix::plot(const std::string& path, float range) const {
    requireInited();
    Plotter plotter({.width = maxFrames, .height = maxFrames, .range = range});
    for (int row = 0; row < maxFrames; ++row) plotter.receive(rowAt(row));
    plotter.plot(path);
}

} // namespace dspunits
