/*
 * Reads each bin as a real and an imaginary part, so the output has half as many values as the
 * input.
 */
#include "dspunits/spectrum/magnitudeunit.h"

#include <cmath>

namespace dspunits {

void MagnitudeUnit::receive(Frame spectrum) {
    magnitudes.resize(spectrum.size() / 2);
    for (size_t bin = 0; bin < magnitudes.size(); ++bin) magnitudes[bin] = std::sqrt(powerAt(spectrum, bin));
    emit(magnitudes);
}

} // namespace dspunits
