/*
 * Feeds a region's pulses through a chain that averages them by step, normalizes the means and
 * collects them in a matrix, and separately checks lengths against the sync's limits.
 */
#include "autosync/ssm.h"

#include <cmath>
#include <stdexcept>

#include "dspunits/chroma/normalizerunit.h"
#include "dspunits/memory/resamplerunit.h"
#include "scoreio/limits.h"
#include "utils/log.h"

namespace autosync {
namespace {

constexpr float LeastChromaRange = 0.25f;

} // namespace

std::unique_ptr<dspunits::SelfSimilarityMatrix>
getSSMFromPulseMap(const dspunits::PulseMap& map, const dspunits::Region& region, utils::Progress progress) {
    // A step of 12 turns 96 pulses into 8 rows.
    dspunits::ResamplerUnit resampler(region.step);
    dspunits::NormalizerUnit normalizer(dspunits::NormType::Range);
    normalizer.threshold = LeastChromaRange;
    auto matrix = std::make_unique<dspunits::SelfSimilarityMatrix>(region, progress);
    // The units are linked before the first pulse is sent, since they pass their results on as
    // they receive. The chain ends with this call, while the matrix goes to the caller.
    resampler.addOutput(&normalizer);
    normalizer.addOutput(matrix.get());
    for (int64_t pulse = region.firstPulse; pulse < region.endPulse; ++pulse) {
        // The checked access throws if the region reaches beyond the map.
        resampler.receive(map.pulses.at(pulse).chroma);
    }
    return matrix;
}

void requireSyncableLength(double scoreQuarters, double scoreSeconds, double recordingSeconds) {
    // It never returns, so only the first limit exceeded is reported. A length equal to its limit
    // passes.
    const auto refuse = [](const char* what, double length, double limit, const char* unit) {
        logger::warn << "The sync does not align " << what << " of " << std::round(length) << unit
                     << ", longer than its limit of " << limit << unit << "\n";
        throw std::runtime_error("Too long to align");
    };
    constexpr double SecondsPerMinute = 60;
    if (scoreQuarters > scoreio::MaxSyncQuarters)
        refuse("a score", scoreQuarters, static_cast<double>(scoreio::MaxSyncQuarters), " quarter notes");
    if (scoreSeconds > scoreio::MaxSyncSeconds)
        refuse("a score", scoreSeconds / SecondsPerMinute, scoreio::MaxSyncSeconds / SecondsPerMinute,
               " minutes");
    if (recordingSeconds > scoreio::MaxSyncSeconds) {
        refuse("a recording", recordingSeconds / SecondsPerMinute, scoreio::MaxSyncSeconds / SecondsPerMinute,
               " minutes");
    }
}

} // namespace autosync
