#pragma once

// The cost of matching each step of a score (rows) with each pulse of a recording (columns). The two match
// well when they resemble their own neighbours in the same way.

#include "dspunits/alignment/selfsimilaritymatrix.h"

namespace dspunits {

class CostMatrix {
public:
    // Keeps neither matrix. Every pass throws once the worker is cancelled.
    CostMatrix(const SelfSimilarityMatrix& score, const SelfSimilarityMatrix& recording,
               const utils::Worker* worker = nullptr);

    // The mean difference, which counts for less where the recording finds two pulses unlike.
    static float compareLinear(Frame score, Frame recording);
    // The cosine distance, from 0 to 10.
    static float compareEuclidian(Frame a, Frame b);
    static float timePenaltyLinear(float scoreTime, float recordingTime);

    // Makes the values from the raw cost, smoothed along the diagonals.
    void applyBlur();
    // Moves the mean of each row and then of each column halfway to 0.5, so that a passage which resembles
    // everything does not attract the path.
    void normalize();

    const Matrix<float>& getRawCost() const { return rawCost; }
    const Matrix<float>& getValues() const { return values; }
    void plot(const std::string& path) const;

private:
    void computeRawCost(const SelfSimilarityMatrix& score, const SelfSimilarityMatrix& recording);

    const utils::Worker* worker;
    int rows;
    int cols;
    Matrix<float> rawCost;
    Matrix<float> values;
};

} // namespace dspunits
