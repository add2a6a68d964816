/*
 * Turns the events of a score into timed notes and adds their sound, block by block, to what the
 * caller's buffer already holds. An Arrangement is built in full beside the present one, and swap
 * then installs it with the old mix, the current tuning and the current position. While rendering,
 * tracks start the notes that are due and are mixed into a separate sum, which goes through the
 * delay ring and the fade before it joins the block.
 */
#include "audio/players/synth.h"

#include "scoreio/model/mixer.h"
#include "utils/numbers.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace audio {
namespace {

constexpr double FadeInSeconds = 1.5;

// Counts interleaved values, not frames: at 44100 Hz with two channels, 1.5 seconds are 132300
// values.
int64_t fadeInValues(int sampleRate) {
    return static_cast<int64_t>(FadeInSeconds * sampleRate * OutputChannels);
}

struct TimedEvent {
    const scoreio::Event* event;
    double start;
    double duration;
};

// A strummed note starts late, and ends as much early.
TimedEvent timeEvent(const scoreio::Event& event, const Sync& sync) {
    // Both ends are looked up in the map, so a tempo change inside the note counts. With ends at
    // 2.0 and 3.0 seconds and a delay of 0.1, the note starts at 2.1 and lasts 0.8.
    const double start = sync.getTimeAtTick(event.posTicks);
    const double end = sync.getTimeAtTick(event.posTicks + event.durTicks);
    return {&event, start + event.delay, end - start - 2 * event.delay};
}

void copyMix(const auto& from, SynthTrack& to) {
    to.volume = from.volume;
    to.pan = from.pan;
    to.mute = from.mute;
}

// Whatever the longer of the two lists has beyond the shorter is left alone.
void copyMixes(const auto& from, std::vector<SynthTrack>& to) {
    for (size_t index = 0; index < std::min(from.size(), to.size()); ++index) copyMix(from[index], to[index]);
}

} // namespace

// The member bank is declared before arrangement and so is ready when arrange builds tracks from
// it; reordering the two would break this.
Synth::Synth(std::shared_ptr<const scoreio::EventMap> events,
             const std::vector<scoreio::MixerItem>& mixerItems, std::shared_ptr<const Sync> sync,
             std::shared_ptr<const SoundBank> bank, int sampleRate, PlayerType type)
    : PlayerBase(type, sampleRate), bank(std::move(bank)),
      arrangement(arrange(std::move(events), std::move(sync))) {
    copyMixes(mixerItems, arrangement.tracks);
}

Synth::Arrangement Synth::arrange(std::shared_ptr<const scoreio::EventMap> events) const {
    return arrange(std::move(events), arrangement.sync);
}

Synth::Arrangement Synth::arrange(std::shared_ptr<const Sync> sync) const {
    return arrange(arrangement.events, std::move(sync));
}

void Synth::swap(Arrangement& other) {
    // Must precede the exchange, since it compares the old map with the new one by pointer.
    if (isPlaying() && other.sync != arrangement.sync) fadeValuesLeft = fadeInValues(getSampleRate());
    copyMixes(arrangement.tracks, other.tracks);
    std::swap(arrangement, other);
    // New tracks come untuned from makeTrack, so they need the player's pitch here, and their
    // speed and position from relocate.
    for (SynthTrack& track : arrangement.tracks) track.tune(pitch, cents);
    relocate();
}

void Synth::setEvents(std::shared_ptr<const scoreio::EventMap> events,
                      const std::vector<scoreio::MixerItem>& mixerItems) {
    // With the old tracks gone, swap has no mix to carry over, so the settings of one score cannot
    // land on the tracks of another that share their indices.
    clearTracks();
    Arrangement next = arrange(std::move(events));
    swap(next);
    mixTracks(mixerItems);
}

void Synth::setSync(std::shared_ptr<const Sync> sync) {
    Arrangement next = arrange(std::move(sync));
    swap(next);
}

void Synth::pause() {
    PlayerBase::pause();
    fadeValuesLeft = 0;
}

void Synth::tune(int newPitch, int newCents) {
    PlayerBase::tune(newPitch, newCents);
    for (SynthTrack& track : arrangement.tracks) track.tune(pitch, cents);
}

void Synth::mixTracks(const std::vector<scoreio::MixerItem>& items) {
    copyMixes(items, arrangement.tracks);
}

int64_t Synth::getTotalSamples() const {
    return std::max<int64_t>(0, utils::truncateTo<int64_t>(getTotalTime() * getSampleRate()));
}

void Synth::render(std::span<float> block, int64_t /*sourceFrames*/) {
    // The block may not exceed MaxRenderFrames, or it would not fit the scratch buffers. The
    // separate sum keeps the delay and the fade off sound already in the block.
    const std::span sum = std::span(trackSum).first(block.size());
    std::ranges::fill(sum, 0);
    int setUps = 0;
    for (SynthTrack& track : arrangement.tracks) {
        track.removeFinishedSamples();
        setUps += track.playSamplesAt(outputPos, frameCount(block));
        if (track.totalSamplesPlaying() > 0) renderTrack(track, sum);
    }
    outputPos += frameCount(block);

    // The fade comes after the delay, so it shapes the values leaving the ring, which are the ones
    // about to be heard.
    delay(sum);
    fadeIn(sum);
    std::ranges::transform(block, sum, block.begin(), std::plus());

    // Only a block that set up no note prepares one ahead, taking the tracks in turn, which
    // spreads the work over quiet blocks.
    if (setUps == 0 && !arrangement.tracks.empty()) {
        arrangement.tracks[nextInitTrack++ % arrangement.tracks.size()].initNextSample();
    }
}

void Synth::relocate() {
    outputPos = getOutputPos();
    for (SynthTrack& track : arrangement.tracks) {
        // Speed goes first, because setSamplePos uses it to convert the position to seconds.
        track.setSpeed(getSpeed().factor());
        track.setSamplePos(outputPos);
    }
}

void Synth::resetBuffers() {
    delayLine.assign(static_cast<size_t>(getDelay()) * OutputChannels, 0);
    delayPos = 0;
}

Synth::Arrangement Synth::arrange(std::shared_ptr<const scoreio::EventMap> events,
                                  std::shared_ptr<const Sync> sync) const {
    std::vector<SynthTrack> tracks;
    tracks.reserve(events->tracks.size());
    for (const auto& track : events->tracks) tracks.push_back(makeTrack(track.events, *sync));
    return {std::move(events), std::move(sync), std::move(tracks)};
}

SynthTrack Synth::makeTrack(const std::vector<scoreio::Event>& events, const Sync& sync) const {
    std::vector<TimedEvent> timed;
    timed.reserve(events.size());
    for (const auto& event : events) timed.push_back(timeEvent(event, sync));
    // Strums and grace notes put events out of order, and a late one must not hold up those behind it.
    std::ranges::stable_sort(timed, {}, &TimedEvent::start);

    SynthTrack track(*bank, getSampleRate());
    track.reserve(timed.size());
    for (const auto& [event, start, duration] : timed) {
        // Speed, pitch and cents are placeholders: SynthTrack::setUp gives the note its track's
        // values later.
        track.addSample({*event, start, duration, /*speed=*/1, /*pitch=*/0, /*cents=*/0, getSampleRate()});
    }
    return track;
}

void Synth::renderTrack(SynthTrack& track, std::span<float> sum) {
    const size_t frames = sum.size() / OutputChannels;
    const std::span left = std::span(trackLeft).first(frames);
    const std::span right = std::span(trackRight).first(frames);
    std::ranges::fill(left, 0);
    std::ranges::fill(right, 0);
    // Runs for muted tracks too, so their notes move on and are at the right place when the track
    // is unmuted.
    track.processSamples(left, right);
    if (mute || track.mute) return;

    // The player's pan counts double, so at 1 it takes even a track at -1 fully to the right. A
    // side of 0 gives both channels half the volume; 0.5 gives a quarter left and three quarters
    // right.
    const double side = std::clamp(track.pan + 2 * pan, -1.0, 1.0);
    const auto leftGain = static_cast<float>(track.volume * volume * (1 - side) / 2);
    const auto rightGain = static_cast<float>(track.volume * volume * (1 + side) / 2);
    for (size_t frame = 0; frame < frames; ++frame) {
        sum[frame * OutputChannels] += left[frame] * leftGain;
        sum[frame * OutputChannels + 1] += right[frame] * rightGain;
    }
}

// Trades the values for the oldest in the delay line.
void Synth::delay(std::span<float> values) {
    // Works in runs that stop at the ring's end. With 6 values in the ring, delayPos at 4 and 4
    // values to pass, it swaps 2, wraps to 0, swaps 2 more and stops at 2. An empty ring leaves
    // the values as they are.
    while (!values.empty() && !delayLine.empty()) {
        const size_t count = std::min(values.size(), delayLine.size() - delayPos);
        std::ranges::swap_ranges(values, std::span(delayLine).subspan(delayPos, count));
        delayPos = (delayPos + count) % delayLine.size();
        values = values.subspan(count);
    }
}

void Synth::fadeIn(std::span<float> values) {
    const auto length = static_cast<float>(fadeInValues(getSampleRate()));
    for (size_t index = 0; index < values.size() && fadeValuesLeft > 0; ++index) {
        // The counter lasts across blocks: gain starts at 0, and is one half when half of the
        // values are left.
        values[index] *= 1 - static_cast<float>(fadeValuesLeft--) / length;
    }
}

} // namespace audio
