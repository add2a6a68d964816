#pragma once

// The notes of one track of a synthesiser, and those of them that are sounding.
// Positions are frames of the output's time line.

#include "audio/soundbank/soundbank.h"
#include "audio/soundbank/soundbanksample.h"

#include <cstdint>
#include <span>
#include <vector>

namespace audio {

class SynthTrack {
public:
    // The bank must outlive the track.
    SynthTrack(const SoundBank& bank, int sampleRate);

    void reserve(size_t notes) { samples.reserve(notes); }
    // Notes are kept in the order of their starts.
    void addSample(SoundBankSample note);
    void setSampleAt(size_t index, SoundBankSample note);
    const SoundBankSample& getSampleAt(size_t index) const { return samples.at(index).note; }

    // These three silence the sounding notes. However long the track, they take next to no time:
    // a note learns of a new speed or pitch only when its turn comes.
    void setSamplePos(int64_t position);
    void setSpeed(double newSpeed);
    void tune(int newPitch, int newCents);

    // Starts the notes that are due in this block, and answers how many notes had to be set up.
    int playSamplesAt(int64_t position, int64_t frames);
    // Adds the next frames of the sounding notes, at full level on both sides.
    void processSamples(std::span<float> left, std::span<float> right);
    void removeFinishedSamples();
    // Sets up one more note ahead of its time.
    void initNextSample();

    bool isPlaying() const { return !mute && !samplesPlaying.empty(); }
    size_t totalSamplesPlaying() const { return samplesPlaying.size(); }
    const SoundBankSample& getSamplePlayingAt(size_t index) const {
        return getSampleAt(samplesPlaying.at(index));
    }

    float volume = 1;
    float pan = 0;
    bool mute = false;

private:
    struct Slot {
        SoundBankSample note;
        // The latest end of this note and all before it, in seconds, by which a position is searched for.
        double reach = 0;
        // The track's generation for which the note was set up.
        uint64_t generation = 0;
    };

    void updateReach(size_t first);
    void outdateSamples();
    bool setUp(Slot& slot);

    const SoundBank* bank;
    int sampleRate;
    double speed = 1;
    int pitch = 0;
    int cents = 0;
    // Counts the changes of speed and pitch.
    uint64_t generation = 1;

    std::vector<Slot> samples;
    std::vector<size_t> samplesPlaying;
    size_t nextIndex = 0;
    size_t initIndex = 0;
};

} // namespace audio
