#pragma once

// A sink that reduces log-magnitude frames to twelve pitch-class values each and keeps them.

#include "dspunits/chroma/chromaunit.h"
#include "dspunits/chroma/pincherunit.h"
#include "dspunits/chroma/pitchpickerunit.h"
#include "dspunits/sink.h"

namespace dspunits {

struct ChromogramParams {
    int firstNote = 0;
    // Exclusive.
    int lastNote = 0;
    int maxFrames = 0;
};

class Chromogram : public Sink {
public:
    explicit Chromogram(ChromogramParams params);

    // The twelve values of a frame below maxFrames, all zero if it has not come.
    Frame chromaAt(int64_t frame) const {
        return Frame(chroma).subspan(frame * NotesPerOctave, NotesPerOctave);
    }
    void plot(const std::string& path, float range) const override;

private:
    void beforeReceiveFirstFrame(Frame frame) override;
    void receiveFrame(Frame frame) override;

    PincherUnit pincher;
    PitchPickerUnit pitchPicker;
    ChromaUnit chromaUnit;
    std::vector<float> chroma;
};

} // namespace dspunits
