#pragma once

// A sink that takes one frame for each step of a region and then holds the distance of every step from every
// other. That pattern survives a change of key, instrument or mix, which the frames themselves do not.
//
// Only the cells near the diagonal are kept, which is all that the cost compares: the square of a long
// recording would take gigabytes. The others are computed again from the frames whenever a pass over the
// whole matrix needs them, and pass through the same normalisations as the kept ones.

#include "dspunits/alignment/matrix.h"
#include "dspunits/alignment/region.h"
#include "dspunits/sink.h"
#include "utils/worker.h"

#include <optional>
#include <utility>
#include <vector>

namespace dspunits {

// Describes the cells off the diagonal.
struct SSMLevels {
    float zeros = 0; // The share that is exactly 0.
    float mean = 0;
    float ones = 0; // The share that is exactly 1.
};

// The mean position, from 0 to 1, of the counts in the bins `from` to `to - 1`; NaN when these are empty.
float getAvgToneFromQuantizedTones(std::span<const int> counts, int from, int to);

// Whatever needs the distances throws until the last frame has come. Both measures of distance are
// symmetric, which lets a pass that only counts take each pair of steps once.
class SelfSimilarityMatrix : public Sink {
public:
    // How many cells on either side of the diagonal are kept.
    static constexpr int Reach = 250;

    // Every pass over the matrix reports through the progress, and throws once its worker is cancelled.
    explicit SelfSimilarityMatrix(const Region& region, utils::Progress progress = {});

    static float compareLinear(Frame a, Frame b);
    static float compareEuclidian(Frame a, Frame b);

    // Maps min to 0 and max to 1, and clips the rest. With a max of 0 it takes the extremes off the diagonal.
    void normalize(float min, float max);
    SSMLevels getLevels() const;
    // Normalises to the range that brings the mean near levels.mean.
    void setLevels(SSMLevels levels);

    float cellAt(int row, int col) const;
    // A whole row, computed; for pictures and checks.
    std::vector<float> rowAt(int row) const;
    // The kept cells of a row just before and just after its diagonal, at most Reach of each.
    Frame before(int row) const;
    Frame after(int row) const;
    float timeAt(int step) const;

    void initResult(float value);
    // Computes the cells off the diagonal from the frames received.
    void compare();
    void plot(const std::string& path, float range) const override;
    // The stage that the passes from now on report in.
    void setProgress(utils::Progress stage) { progress = stage; }

    float (*compareFunc)(Frame, Frame) = compareLinear;

private:
    void beforeReceiveFirstFrame(Frame frame) override;
    void receiveFrame(Frame frame) override;
    void afterReceiveLastFrame(Frame frame) override;

    const Matrix<float>& getBand() const;
    void requireInited() const;
    int firstKept(int row) const { return std::max(0, row - Reach); }
    int endKept(int row) const { return std::min(maxFrames, row + Reach + 1); }
    // A distance as the normalisations so far have made it.
    float normalized(float cell) const;
    float computed(int row, int col) const;
    template <class Visit>
    void forEachComputed(int row, int first, int end, Visit visit) const;
    template <class Visit>
    void forEachOffDiagonal(Visit visit, utils::Progress stage) const;
    template <class Visit>
    void forEachPair(Visit visit, utils::Progress stage) const;
    std::pair<float, float> findExtremes(utils::Progress stage) const;

    Region region;
    utils::Progress progress;
    Matrix<float> inputFrames;
    // Row r holds the columns from firstKept(r) on.
    std::optional<Matrix<float>> band;
    // What the cells that are not kept hold before the normalisations: the distances, or after initResult
    // the value that it set.
    std::optional<float> fill;
    // The minimum and range of every normalisation so far, in order.
    std::vector<std::pair<float, float>> normalizations;
};

} // namespace dspunits
