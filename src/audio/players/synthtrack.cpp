/*
 * Keeps one track's notes in order of start and sets each up only when needed. For a block,
 * finished notes are removed, due ones started and the sounding ones mixed. nextIndex marks the
 * next note to start, and initIndex the next to prepare early. A note whose generation differs
 * from the track's is out of date.
 */
#include "audio/players/synthtrack.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace audio {

SynthTrack::SynthTrack(const SoundBank& bank, int sampleRate) : bank(&bank), sampleRate(sampleRate) {}

void SynthTrack::addSample(SoundBankSample note) {
    samples.push_back({std::move(note)});
    updateReach(samples.size() - 1);
}

void SynthTrack::setSampleAt(size_t index, SoundBankSample note) {
    if (index >= samples.size()) {
        std::cout << "SynthTrack: tried to set a sample that is out of range" << std::endl;
        return;
    }
    // The index must leave the sounding list before its note is replaced, as the new one has not
    // been set up.
    std::erase(samplesPlaying, index);
    samples[index] = {std::move(note)};
    updateReach(index);
    initIndex = index;
}

void SynthTrack::setSamplePos(int64_t position) {
    // Output frames become seconds of the piece: frame 44100 at 44100 Hz and speed 2 is second 2.
    const double time = static_cast<double>(position) * speed / sampleRate;
    // The search relies on reach never falling. Every note before the one found has ended by this
    // time.
    const auto first = std::ranges::lower_bound(samples, time, {}, &Slot::reach);
    nextIndex = initIndex = static_cast<size_t>(first - samples.begin());
    samplesPlaying.clear();
}

void SynthTrack::setSpeed(double newSpeed) {
    if (std::exchange(speed, newSpeed) != newSpeed) outdateSamples();
}

void SynthTrack::tune(int newPitch, int newCents) {
    pitch = newPitch;
    cents = newCents;
    outdateSamples();
}

int SynthTrack::playSamplesAt(int64_t position, int64_t frames) {
    int setUps = 0;
    for (; nextIndex < samples.size(); ++nextIndex) {
        // The note needs the track's present speed before its start is compared. If it is not due
        // yet, it stays at nextIndex, already set up for the next block.
        if (setUp(samples[nextIndex])) ++setUps;
        SoundBankSample& note = samples[nextIndex].note;
        if (note.getStartSample() >= position + frames) break;

        // A long note can lead here past shorter ones that are already over.
        if (!note.isInited() || note.getEndSample() <= position) continue;
        note.seek(position);
        samplesPlaying.push_back(nextIndex);
    }
    initIndex = std::max(initIndex, nextIndex);
    return setUps;
}

void SynthTrack::processSamples(std::span<float> left, std::span<float> right) {
    for (const size_t index : samplesPlaying) samples[index].note.processSamples(left, right);
}

void SynthTrack::removeFinishedSamples() {
    std::erase_if(samplesPlaying, [&](size_t index) { return samples[index].note.isFinished(); });
}

void SynthTrack::initNextSample() {
    if (initIndex < samples.size()) setUp(samples[initIndex++]);
}

void SynthTrack::updateReach(size_t first) {
    for (size_t index = first; index < samples.size(); ++index) {
        Slot& slot = samples[index];
        slot.reach = slot.note.getStartTime() + slot.note.getDuration();
        // Ends at 5, 2 and 6 seconds give reaches of 5, 5 and 6. A change therefore affects the
        // later slots as well.
        if (index > 0) slot.reach = std::max(slot.reach, samples[index - 1].reach);
    }
}

void SynthTrack::outdateSamples() {
    ++generation;
    samplesPlaying.clear();
    initIndex = nextIndex;
}

// Answers whether there was anything to do. A note that the bank has no sound for is tried only once.
bool SynthTrack::setUp(Slot& slot) {
    if (std::exchange(slot.generation, generation) == generation) return false;
    // Speed and tuning come before initSample, which reads the note's length and transposition to
    // build its curves.
    slot.note.setSpeed(speed);
    slot.note.tune(pitch, cents);
    bank->initSample(slot.note);
    return true;
}

} // namespace audio
