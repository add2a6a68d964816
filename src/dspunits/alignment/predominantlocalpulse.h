#pragma once

// A sink that keeps the spectra of an onset curve and builds its pulse curve: each spectrum adds a windowed
// cosine of its dominant tempo and phase, so the sum peaks on the beats even where no note is struck.

#include "dspunits/alignment/region.h"
#include "dspunits/memory/memory.h"
#include "dspunits/spectrum/magnitudeunit.h"

namespace dspunits {

struct PredominantLocalPulseParams {
    // The length of the onset curve, and the window and hop of the STFTUnit, all in onset frames.
    int totalFrames = 0;
    int window = 0;
    int hop = 1;
    // Bin i of a spectrum stands for minHz + i * stepHz.
    float minHz = 0;
    float stepHz = 0;
};

// The audio rate that it is given has to be the frame rate of the onset curve.
class PredominantLocalPulse : public Sink {
public:
    static constexpr int NoBin = -1;

    explicit PredominantLocalPulse(PredominantLocalPulseParams params);

    // Starts at a strong spectrum that agrees with the tempo and works outwards, so that each spectrum stays
    // near the tempo of its neighbour. Answers the last dominant bin.
    int buildSinusoids(const Region& region, float bpm);
    // Adds the cosine of one spectrum to the curve and answers its bin.
    int buildSinusiodAt(int frame, int previousBin);
    int findDominantBinAt(int frame, int previousBin) const;

    // One value for each onset frame.
    Frame getCurve() const { return curve; }
    void plot(const std::string& path, float range) const override;

private:
    void beforeReceiveFirstFrame(Frame spectrum) override;
    void receiveFrame(Frame spectrum) override;
    int findReferenceFrame(const Region& region, float bpm) const;

    PredominantLocalPulseParams params;
    // The spectra whose window lies wholly inside the onset curve. Later ones are not kept.
    int frameCount;
    Memory spectra;
    Memory magnitudeFrames;
    std::vector<float> meanMagnitudes;
    std::vector<float> frameTempos;
    MagnitudeUnit magnitude;
    std::vector<float> hann;
    std::vector<float> curve;
};

} // namespace dspunits
