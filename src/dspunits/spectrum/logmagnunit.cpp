/*
 * Maps each complex spectrum onto values evenly spaced in pitch. The first spectrum after a
 * connection or a change of size lays out a grid of fractional bin positions. Each spectrum then
 * passes through the power of the bins in use, an optional log compression, and an interpolation
 * along the grid into the output frame.
 */
#include "dspunits/spectrum/logmagnunit.h"

#include "dspunits/notes.h"
#include "dspunits/spectrum/magnitudeunit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dspunits {
namespace {

constexpr int ReferenceNote = 69;
constexpr double ReferenceHz = 440;
// With several sub-bins a note starts half a semitone below its pitch. Of ten sub-bins, number 5
// then lies on the pitch itself.
constexpr float HalfSemitoneDown = 0.9715319f;

// Keeps all grid values inside the output frame. A range from -3 to 9 becomes 0 to 9, and a
// reversed one becomes empty.
LogMagnParams withinNotes(LogMagnParams params) {
    params.minNote = std::clamp(params.minNote, 0, NoteCount);
    params.maxNote = std::clamp(params.maxNote, params.minNote, NoteCount);
    return params;
}

float firstSubBinHz(int note, const LogMagnParams& params) {
    const float tuning = std::pow(CentRatio, static_cast<float>(params.tuningCents));
    const double octaves = static_cast<double>(note - ReferenceNote) / NotesPerOctave;
    const auto hz = static_cast<float>(ReferenceHz * std::exp2(octaves) * tuning);
    return params.binsPerNote > 1 ? hz * HalfSemitoneDown : hz;
}

} // namespace

// firstValue needs the clamped minNote, hence this->params.
LogMagnUnit::LogMagnUnit(LogMagnParams params)
    : params(withinNotes(params)), firstValue(static_cast<size_t>(this->params.minNote) * params.binsPerNote),
      magnitudes(static_cast<size_t>(NoteCount) * params.binsPerNote) {}

void LogMagnUnit::layOutGrid(size_t binCount) {
    const float hzPerBin =
        requireRate(audioSampleRate) / static_cast<float>(binCount) / static_cast<float>(params.step);
    const auto subBinRatio = static_cast<float>(std::pow(double{SemitoneRatio}, 1.0 / params.binsPerNote));
    power.assign(binCount, 0);
    std::ranges::fill(magnitudes, 0.0f);
    grid.clear();
    usedBins.clear();

    for (int note = params.minNote; note < params.maxNote; ++note) {
        float hz = firstSubBinHz(note, params);
        for (int subBin = 0; subBin < params.binsPerNote; ++subBin) {
            const float position = hz / hzPerBin;
            // Interpolation also reads the next bin, so that one must exist. Pitches only rise
            // from here, and the values left out keep the 0 filled in above.
            if (position >= static_cast<float>(binCount) - 1) return;
            const auto bin = static_cast<size_t>(position);
            grid.push_back({bin, position - static_cast<float>(bin)});
            // Neighbouring points share bins. Since positions rise, comparing with the last entry
            // keeps the list free of duplicates, which would take the logarithm of a bin twice.
            for (const size_t used : {bin, bin + 1}) {
                if (usedBins.empty() || used > usedBins.back()) usedBins.push_back(used);
            }
            hz *= subBinRatio;
        }
    }
}

void LogMagnUnit::receive(Frame spectrum) {
    // An empty `power` also marks a grid that is out of date, because afterConnected() clears it.
    if (power.size() != spectrum.size() / 2) layOutGrid(spectrum.size() / 2);

    for (const size_t bin : usedBins) power[bin] = powerAt(spectrum, bin);
    if (params.logScale) {
        // This takes half the time of std::log10.
        for (const size_t bin : usedBins)
            power[bin] = std::log(1 + power[bin]) * std::numbers::log10e_v<float>;
    }
    size_t value = firstValue;
    for (const auto& [bin, fraction] : grid) {
        // A fraction of 0.25 takes three quarters from the lower bin.
        magnitudes[value++] = std::sqrt((1 - fraction) * power[bin] + fraction * power[bin + 1]);
    }
    emit(magnitudes);
}

// Values outside the grid keep what `to` held before.
void LogMagnUnit::copyNotes(Frame from, std::span<float> to) const {
    std::ranges::copy(from.subspan(firstValue, grid.size()), to.subspan(firstValue).begin());
}

} // namespace dspunits
