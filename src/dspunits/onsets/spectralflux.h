#pragma once

// A sink that turns log-magnitude frames into the onset curve of a recording, one value per frame,
// and keeps the frames at which it peaks.

#include "dspunits/onsets/peakpickerunit.h"
#include "dspunits/sink.h"

#include <cstddef>

namespace dspunits {

// The fill and stroke of every flux tile. It has no lock: change it only while no tile is drawn.
extern std::string fluxColor;

struct SpectralFluxPlotParams {
    int64_t start = 0;
    int frames = 0;
    int height = 0;
    float gain = 0;
};

class SpectralFlux : public Sink {
public:
    explicit SpectralFlux(int maxFrames, Retention retention = Retention::All);

    // With Retention::All, one value for each of maxFrames, 0 where no frame has come.
    Frame getValues() const { return values; }
    // In ascending order.
    const std::vector<int64_t>& getPeakFrames() const { return peakFrames; }
    // With Retention::Recent, drops the values and peaks before the frame: a tile may then start no earlier.
    void forgetBefore(int64_t frame);

    // Both answer -1 when there is no peak, and are cheap while the frames asked for move slowly.
    int64_t peakNearFrame(int64_t frame);
    // The last peak at or before the frame; failing that, the first peak.
    int64_t peakBeforeFrame(int64_t frame);

    // Both answer whether the file was written.
    [[nodiscard]] bool plotSVGTile(const std::string& path, SpectralFluxPlotParams params) const;
    [[nodiscard]] bool savePeaks(const std::string& path, SpectralFluxPlotParams params) const;
    static void setColor(const std::string& color);

private:
    void beforeReceiveFirstFrame(Frame frame) override;
    void receiveFrame(Frame frame) override;
    float valueAt(int64_t frame) const;

    std::vector<float> previous;
    // The values from firstKept on.
    std::vector<float> values;
    int64_t firstKept = 0;
    PeakPickerUnit picker;
    std::vector<int64_t> peakFrames;
    size_t cursor = 0;
};

} // namespace dspunits
