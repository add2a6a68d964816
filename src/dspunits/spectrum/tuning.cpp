#include "dspunits/spectrum/tuning.h"

#include "dspunits/audioreader.h"
#include "dspunits/spectrum/fftunit.h"
#include "dspunits/spectrum/tunerunit.h"

namespace dspunits {

int estimateTuning(const std::string& path, utils::Worker* worker) {
    constexpr int FrameSize = 3960;
    AudioReader reader(path, FrameSize);
    FFTUnit fft({.frameSize = FrameSize, .channels = reader.getChannels()});
    TunerUnit tuner;
    reader.addOutput(&fft);
    fft.addOutput(&tuner);
    reader.readAll(worker);
    return tuner.getPitchShiftCents();
}

} // namespace dspunits
