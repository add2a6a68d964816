#pragma once

// Tells music from silence and noise. The alignment cannot: it finds beats and a cheapest path in anything,
// and those points would replace the ones that the user has stored.

#include "dspunits/chroma/chromogram.h"

namespace autosync {

// Whether the pitch classes of a frame say more about later frames than chance would. This asks very little,
// so that the densest mix passes; it does not show that the recording is of the score.
bool hasHarmony(const dspunits::Chromogram& chromogram);

} // namespace autosync
