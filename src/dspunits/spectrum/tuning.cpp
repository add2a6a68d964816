/*
 * Chains reader, FFT unit and tuner on the stack, runs the recording through them and asks the
 * tuner for its result.
 */
#include "dspunits/spectrum/tuning.h"

#include "dspunits/audioreader.h"
#include "dspunits/spectrum/fftunit.h"
#include "dspunits/spectrum/tunerunit.h"

namespace dspunits {

int estimateTuning(const std::string& path, utils::Worker* worker) {
    xaudio::Reader recording(path);
    return estimateTuning(recording, worker);
}

int estimateTuning(xaudio::Reader& recording, utils::Worker* worker) {
    // The reader and the FFT unit are given the same length.
    constexpr int FrameSize = 3960;
    AudioReader reader(recording, FrameSize);
    FFTUnit fft({.frameSize = FrameSize, .channels = reader.getChannels()});
    TunerUnit tuner;
    reader.addOutput(&fft);
    fft.addOutput(&tuner);
    // The tuner's sum is complete only after this returns.
    reader.readAll(worker);
    return tuner.getPitchShiftCents();
}

} // namespace dspunits
