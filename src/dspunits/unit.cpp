/*
 * Links units into a graph in which rates, frames and the end of the stream all travel from a unit
 * to its outputs by direct calls.
 */
#include "dspunits/unit.h"

#include <stdexcept>

namespace dspunits {

void Unit::addOutput(Unit* unit) {
    if (!unit) return;
    outputs.push_back(unit->getDefaultInput());
    unit->initSampleRate(getSampleRateOut(), audioSampleRate);
}

// Unlike addOutput(), neither asks for the default input nor passes on the rates.
void Unit::addDirectOutput(Unit* unit) {
    if (unit) outputs.push_back(unit);
}

void Unit::initSampleRate(float rate, float audioRate) {
    sampleRate = rate;
    audioSampleRate = audioRate;
    // Runs before getSampleRateOut(), whose result may depend on what is set up here, such as the
    // hop of an STFTUnit.
    afterConnected();
    for (Unit* output : outputs) output->initSampleRate(getSampleRateOut(), audioRate);
}

void Unit::finish() {
    // A padding frame that is itself skipped raises paddingFrames, so the bound moves.
    for (int sent = 0; sent < paddingFrames; ++sent) sendPadding();
    // Outputs finish last, so that they still receive the padding.
    for (Unit* output : outputs) output->finish();
}

template <typename Item>
void Unit::deliver(const Item& item) {
    // Each frame dropped at the start is owed as padding at the end, which keeps the number of
    // frames the same.
    if (skipFrames > 0) {
        --skipFrames;
        ++paddingFrames;
        return;
    }
    for (Unit* output : outputs) output->receive(item);
}

void Unit::emit(Frame frame) {
    deliver(frame);
}

void Unit::emit(const PeakData& item) {
    deliver(item);
}

float requireRate(float rate) {
    // Only a rate of exactly 0, the mark of a missing one, is refused.
    if (rate == 0) throw std::runtime_error("Invalid sample rate");
    return rate;
}

} // namespace dspunits
