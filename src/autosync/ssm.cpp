#include "autosync/ssm.h"

#include <stdexcept>

#include "dspunits/chroma/normalizerunit.h"
#include "dspunits/memory/resamplerunit.h"
#include "scoreio/limits.h"

namespace autosync {
namespace {

constexpr float LeastChromaRange = 0.25f;

} // namespace

std::unique_ptr<dspunits::SelfSimilarityMatrix> getSSMFromPulseMap(const dspunits::PulseMap& map,
                                                                   const dspunits::Region& region,
                                                                   const utils::Worker* worker) {
    dspunits::ResamplerUnit resampler(region.step);
    dspunits::NormalizerUnit normalizer(dspunits::NormType::Range);
    normalizer.threshold = LeastChromaRange;
    auto matrix = std::make_unique<dspunits::SelfSimilarityMatrix>(region, worker);
    resampler.addOutput(&normalizer);
    normalizer.addOutput(matrix.get());
    for (int64_t pulse = region.firstPulse; pulse < region.endPulse; ++pulse) {
        resampler.receive(map.pulses.at(pulse).chroma);
    }
    return matrix;
}

// The peak is two square matrices with the raw and the smoothed cost, which together tile a larger square.
// The path is searched after the first two have gone, and needs no more than they did.
void requireRoomForMatrices(double scoreSteps, double recordingPulses) {
    if (scoreSteps + recordingPulses > scoreio::MaxSyncSteps) throw std::runtime_error("Too long to align");
}

} // namespace autosync
