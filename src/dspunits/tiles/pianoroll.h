#pragma once

// A sink that reduces log-magnitude frames to one of four levels for each MIDI note, keeps them and
// draws them as tiles.

#include "dspunits/chroma/normalizerunit.h"
#include "dspunits/chroma/pincherunit.h"
#include "dspunits/chroma/pitchpickerunit.h"
#include "dspunits/chroma/quantizerunit.h"
#include "dspunits/memory/blurunit.h"
#include "dspunits/memory/memory.h"

namespace dspunits {

// Kept for the front end; the tiles have one fixed colour. Like fluxColor it has no lock.
extern std::vector<std::string> pianoRollColors;

struct PianoRollPlotParams {
    int64_t start = 0;
    int frames = 0;
    // The rows are the notes minNote to maxNote - 1. Those that are no MIDI notes stay empty.
    int64_t minNote = 0;
    int64_t maxNote = 0;
    int rowHeight = 0;
};

// Draws the note levels in `levels` as a tile, and answers whether the file was written.
[[nodiscard]] bool plotNoteRuns(const std::string& path, const Memory& levels, PianoRollPlotParams params);

class PianoRoll : public Sink {
public:
    explicit PianoRoll(int maxFrames, Retention retention = Retention::All);

    // The frames that are ready to be drawn. The smoothing keeps this a few behind until the last has come.
    int getStoredFrames() const { return memory.getReceived(); }
    // With Retention::Recent, drops the levels before the frame. A tile also reads the frame before its
    // first.
    void forgetBefore(int64_t frame) { memory.forgetBefore(static_cast<int>(frame)); }
    void reset() override;

    [[nodiscard]] bool plotSVGTile(const std::string& path, PianoRollPlotParams params) const {
        return plotNoteRuns(path, memory, params);
    }
    void plot(const std::string& path, float range) const override { memory.plot(path, range); }
    static void setColors(const std::vector<std::string>& colors) { pianoRollColors = colors; }

private:
    void beforeReceiveFirstFrame(Frame frame) override;
    void receiveFrame(Frame frame) override { pincher.receive(frame); }
    void afterReceiveLastFrame(Frame frame) override;

    PincherUnit pincher;
    NormalizerUnit normalizer;
    PitchPickerUnit pitchPicker;
    BlurUnit blur;
    QuantizerUnit quantizer;
    Memory memory;
};

} // namespace dspunits
