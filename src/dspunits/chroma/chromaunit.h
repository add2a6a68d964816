#pragma once

// Folds the notes firstNote to lastNote - 1 into twelve pitch classes, class 0 being firstNote's.
// Notes that the frame does not hold count as silent.

#include "dspunits/notes.h"
#include "dspunits/unit.h"

#include <array>

namespace dspunits {

class ChromaUnit : public Unit {
public:
    ChromaUnit(int firstNote, int lastNote) : firstNote(firstNote), lastNote(lastNote) {}

    void receive(Frame values) override;
    // The frame emitted last.
    Frame getOutput() const { return output; }

private:
    int64_t firstNote;
    int64_t lastNote;
    std::array<float, NotesPerOctave> output{};
};

} // namespace dspunits
