#pragma once

// Collapses the sub-bins of each MIDI note to one value, the mean of the inner ones.

#include "dspunits/notes.h"
#include "dspunits/unit.h"

#include <array>

namespace dspunits {

class PitchPickerUnit : public Unit {
public:
    static constexpr float DefaultEdgeFraction = 0.25f;

    void receive(Frame values) override;

    // The share of a note's sub-bins that is left out at either end.
    float edgeFraction = DefaultEdgeFraction;

private:
    std::array<float, NoteCount> output{};
};

} // namespace dspunits
