#pragma once

// Plays the events of a score with the sound bank, at the times that a tick/time map gives them.
//
//     Synth synth(score.getEventMap(), score.mixer.tracks, sync, bank, 44100);
//     synth.play();
//     synth.processSamples(block);

#include "audio/players/playerbase.h"
#include "audio/players/synthtrack.h"
#include "audio/sync.h"

#include <memory>
#include <vector>

namespace audio {

class Synth : public PlayerBase {
public:
    // Events turned into timed notes. That takes a while for a long score, so the session does it
    // without holding up the audio thread, and then swaps the result in.
    struct Arrangement {
        std::shared_ptr<const scoreio::EventMap> events;
        std::shared_ptr<const Sync> sync;
        std::vector<SynthTrack> tracks;
    };

    Synth(std::shared_ptr<const scoreio::EventMap> events, const std::vector<scoreio::MixerItem>& mixerItems,
          std::shared_ptr<const Sync> sync, std::shared_ptr<const SoundBank> bank, int sampleRate,
          PlayerType type = PlayerType::Score);

    // The present arrangement with other events, or another map. Both may run beside processSamples.
    Arrangement arrange(std::shared_ptr<const scoreio::EventMap> events) const;
    Arrangement arrange(std::shared_ptr<const Sync> sync) const;
    // Goes on from the present position, and hands the old arrangement back. A new map fades in.
    void swap(Arrangement& other);

    // Both steps at once.
    void setEvents(std::shared_ptr<const scoreio::EventMap> events,
                   const std::vector<scoreio::MixerItem>& mixerItems);
    void setSync(std::shared_ptr<const Sync> sync);
    void clearTracks() { arrangement.tracks.clear(); }

    void pause() override;
    void tune(int newPitch, int newCents) override;
    void mixTracks(const std::vector<scoreio::MixerItem>& items) override;
    double getTotalTime() const override { return arrangement.sync->getTotalTime(); }
    int64_t getTotalSamples() const override;

private:
    void render(std::span<float> block, int64_t sourceFrames) override;
    void relocate() override;
    void resetBuffers() override;

    Arrangement arrange(std::shared_ptr<const scoreio::EventMap> events,
                        std::shared_ptr<const Sync> sync) const;
    SynthTrack makeTrack(const std::vector<scoreio::Event>& events, const Sync& sync) const;
    void renderTrack(SynthTrack& track, std::span<float> sum);
    void delay(std::span<float> values);
    void fadeIn(std::span<float> values);

    const std::shared_ptr<const SoundBank> bank;
    Arrangement arrangement;
    // The next frame to render, on the output's time line.
    int64_t outputPos = 0;
    size_t nextInitTrack = 0;

    // A ring of interleaved frames, which holds the notes back for as long as the recording is.
    std::vector<float> delayLine;
    size_t delayPos = 0;
    int64_t fadeValuesLeft = 0;

    // Room for one track's two sides, and for the interleaved sum of all tracks.
    std::vector<float> trackLeft = std::vector<float>(MaxRenderFrames);
    std::vector<float> trackRight = std::vector<float>(MaxRenderFrames);
    std::vector<float> trackSum = std::vector<float>(MaxRenderFrames * OutputChannels);
};

} // namespace audio
