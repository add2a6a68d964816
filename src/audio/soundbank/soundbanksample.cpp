#include "audio/soundbank/soundbanksample.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace audio {
namespace {

// A pitch curve is laid out over the note's length, so a note that has one is never stretched.
double letRingFactor(const scoreio::Event& event) {
    if (event.letRingTicks == 0 || event.durTicks == 0 || !event.pitchAlt.empty()) return 1;
    return (event.letRingTicks + event.durTicks) / event.durTicks;
}

} // namespace

SoundBankSample::SoundBankSample(const scoreio::Event& event, double startTime, double duration, double speed,
                                 int pitch, int cents, int outputRate)
    : event(&event), startTime(startTime), duration(duration * letRingFactor(event)), speed(speed),
      pitch(pitch), cents(cents), outputRate(outputRate) {
    retime();
}

void SoundBankSample::seek(int64_t position) {
    // A drum struck again at every seek and wrap would be a beat that is not in the score.
    const bool ringsOn = isStereo();
    for (Voice& voice : voices) voice.seek(position - startSample, ringsOn);
}

void SoundBankSample::processSamples(std::span<float> left, std::span<float> right) {
    if (isStereo()) {
        voices.front().addTo(left);
        voices.back().addTo(right);
    } else if (!voices.empty()) {
        voices.front().addTo(left, right);
    }
}

float SoundBankSample::processSample() {
    float left = 0;
    float right = 0;
    processSamples({&left, 1}, {&right, 1});
    return left;
}

void SoundBankSample::setOffset(double start) {
    startTime = start;
    retime();
}

void SoundBankSample::tune(int newPitch, int newCents) {
    pitch = newPitch;
    cents = newCents;
    clearVoices();
}

void SoundBankSample::setSpeed(double newSpeed) {
    speed = newSpeed;
    retime();
    // Bends and fades are measured in frames, which no longer fit.
    clearVoices();
}

int64_t SoundBankSample::framesIn(double seconds) const {
    return toFrames(std::floor(seconds / speed * outputRate));
}

void SoundBankSample::retime() {
    startSample = framesIn(startTime);
    // A strum can delay a short note past its own end.
    length = std::max<int64_t>(0, framesIn(duration));
}

void SoundBankSample::clearVoices() {
    voices = {};
}

} // namespace audio
