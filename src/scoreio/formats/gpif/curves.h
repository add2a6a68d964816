#pragma once

// The pitch curves of GPIF string bends and of the whammy bar, each appended to a beat as one modifier.

#include "scoreio/formats/gpif/element.h"
#include "scoreio/model/beat.h"

namespace scoreio::gpif {

void readBend(const Element& note, int index, Beat& target);
void readWhammy(const Element& beat, Beat& target);

} // namespace scoreio::gpif
