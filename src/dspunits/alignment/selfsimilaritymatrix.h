#pragma once

// A sink that takes one frame for each step of a region and then holds the distance of every step from every
// other. That pattern survives a change of key, instrument or mix, which the frames themselves do not.

#include "dspunits/alignment/matrix.h"
#include "dspunits/alignment/region.h"
#include "dspunits/sink.h"
#include "utils/worker.h"

#include <optional>

namespace dspunits {

// Describes the cells off the diagonal.
struct SSMLevels {
    float zeros = 0; // The share that is exactly 0.
    float mean = 0;
    float ones = 0; // The share that is exactly 1.
};

// The mean position, from 0 to 1, of the counts in the bins `from` to `to - 1`; NaN when these are empty.
float getAvgToneFromQuantizedTones(std::span<const int> counts, int from, int to);

// Whatever needs the distances throws until the last frame has come.
class SelfSimilarityMatrix : public Sink {
public:
    // Every pass over the matrix throws once the worker is cancelled.
    explicit SelfSimilarityMatrix(const Region& region, const utils::Worker* worker = nullptr);

    static float compareLinear(Frame a, Frame b);
    static float compareEuclidian(Frame a, Frame b);

    // Maps min to 0 and max to 1, and clips the rest. With a max of 0 it takes the extremes off the diagonal.
    void normalize(float min, float max);
    SSMLevels getLevels() const;
    // Normalises to the range that brings the mean near levels.mean.
    void setLevels(SSMLevels levels);

    Frame resultAt(int row) const { return getResult()[row]; }
    float timeAt(int step) const;

    void initResult(float value);
    // Computes the cells off the diagonal from the frames received.
    void compare();
    void plot(const std::string& path, float range) const override;

    float (*compareFunc)(Frame, Frame) = compareLinear;

private:
    void beforeReceiveFirstFrame(Frame frame) override;
    void receiveFrame(Frame frame) override;
    void afterReceiveLastFrame(Frame frame) override;

    const Matrix<float>& getResult() const;
    void requireInited() const;
    void forEachOffDiagonal(auto visit) const;
    std::pair<float, float> findExtremes() const;

    Region region;
    const utils::Worker* worker;
    Matrix<float> inputFrames;
    std::optional<Matrix<float>> result;
};

} // namespace dspunits
