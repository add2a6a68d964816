#pragma once

// One note of a synthesiser: the event it plays, its place on the output time line and, once
// SoundBank::initSample has set it up, the voices that play it. It holds no lock; the
// synthesiser that owns it lets one thread at a time touch it.
//
//     if (!note.isInited()) bank.initSample(note);
//     if (note.isInited()) note.seek(firstFrameOfBlock);
//     note.processSamples(left, right);    // block after block, until note.isFinished()

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/soundbank/voice.h"
#include "scoreio/playback/event.h"

namespace audio {

class SoundBankSample {
public:
    // Start and duration are seconds at speed 1; the instant t lies at output frame t / speed * rate.
    // An event that rings on lasts longer than the duration given. The note refers to the event, which
    // must outlive it: a copy of each of a long score's events would double what a session holds.
    SoundBankSample(const scoreio::Event& event, double startTime, double duration, double speed, int pitch,
                    int cents, int outputRate);
    SoundBankSample(scoreio::Event&&, double, double, double, int, int, int) = delete;

    const scoreio::Event& getEvent() const { return *event; }
    double getStartTime() const { return startTime; }
    double getDuration() const { return duration; }
    int getOutputRate() const { return outputRate; }
    // In semitones.
    double getTransposition() const { return pitch + cents / 100.0; }
    int64_t getLength() const { return length; }
    int64_t getStartSample() const { return startSample; }
    // One past the last output frame.
    int64_t getEndSample() const { return startSample + length; }

    bool isInited() const { return !voices.empty() && voices.front().isInited(); }
    bool isStereo() const { return voices.size() == 2; }
    bool isFinished() const {
        return !voices.empty() &&
               std::ranges::all_of(voices, [](const Voice& voice) { return voice.isFinished(); });
    }

    // Makes the given output frame the next to be rendered. Before its start the note waits in
    // silence; at or after its end it is finished at once.
    void seek(int64_t position);
    // Adds the next frames to two buffers of the same size, at full level in both. Allocates nothing.
    void processSamples(std::span<float> left, std::span<float> right);
    // Renders one frame and returns its left value.
    float processSample();

    void setOffset(double start);
    // After these two the note has to be set up again.
    void tune(int newPitch, int newCents);
    void setSpeed(double newSpeed);

private:
    friend class SoundBank;

    int64_t framesIn(double seconds) const;
    void retime();
    void clearVoices();

    const scoreio::Event* event;
    double startTime;
    double duration;
    double speed;
    int pitch;
    int cents;
    int outputRate;
    int64_t startSample = 0;
    int64_t length = 0;
    // None until the note is set up; then one, or the left and the right channel of a percussion note. Notes
    // are set up as playback comes near them, so most notes of a long score hold none.
    std::vector<Voice> voices;
};

} // namespace audio
