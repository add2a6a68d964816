#pragma once

// What all players share: the transport, the loop, the mixer values and the reports of the playback time.
// A player has no lock of its own. While an output lists it, every call needs that output's mutex.
//
// Positions count frames of the session's time line and advance in whole numbers, by the same sums in every
// player, so players that start together wrap and stop on the same output frame, however long they play.

#include "audio/callbacks.h"
#include "audio/players/speed.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace scoreio {
struct MixerItem;
}

namespace audio {

// Players add to blocks of interleaved stereo frames.
constexpr size_t OutputChannels = 2;

inline int64_t frameCount(std::span<const float> block) {
    return static_cast<int64_t>(block.size() / OutputChannels);
}

enum class PlayerType : uint8_t { Bare, Score, Recording, Metronome, CountIn };

class PlayerBase {
public:
    PlayerBase(PlayerType type, int sampleRate, double timeOffset = 0);
    PlayerBase(const PlayerBase&) = delete;
    PlayerBase& operator=(const PlayerBase&) = delete;
    virtual ~PlayerBase() = default;

    // Frees the working memory ahead of the destructor, for a player that is not to be heard again.
    virtual void release() {}

    uint32_t getId() const { return id; }
    PlayerType getType() const { return type; }
    int getSampleRate() const { return sampleRate; }

    // Starts after `delay` frames of silence. A player that is playing goes on as it was.
    void play(int64_t delay = 0);
    virtual void pause();
    bool isPlaying() const { return transport.playing; }

    // Times are seconds, and finite.
    void seek(double time);
    void test(double time);
    void finishTest(double time);
    // Unlike seek, this lets the delayed output play on.
    void setSamplePos(int64_t position);
    int64_t getSamplePos() const { return transport.position; }

    // Where the player's own material ends, which may be before the others' does.
    double getEndPos() const;
    bool isPastEnd() const;
    // The time to seek to for the end: from there, what is heard is the end of the material, as when it has
    // played to it.
    double getEndSeekTime() const;
    // Takes up the other player's position, and plays if that one does.
    void follow(const PlayerBase& leader);

    // There is no loop unless the end lies after both the start and 0. Both answer the position.
    int64_t setLoopStart(double time);
    int64_t setLoopEnd(double time);
    // 0 repeats without end.
    void setLoopTimes(int times);

    // The time of what is heard now, in seconds of the player's own material: the position less the delay.
    double getPlaybackTime() const;
    // The place from which play would go on, on the session's time line.
    double getResumeTime() const;
    virtual double getTotalTime() const { return 0; }
    virtual int64_t getTotalSamples() const { return 0; }
    void setPlaybackTimeCallback(PlaybackTimeCallback callback) { playbackTimeCallback = callback; }

    void setSpeed(Speed newSpeed);
    Speed getSpeed() const { return speed; }
    void setVolume(double newVolume) { volume = newVolume; }
    void setPitch(int newPitch) { tune(newPitch, cents); }
    void setCents(int newCents) { tune(pitch, newCents); }
    virtual void tune(int newPitch, int newCents);
    void mix(const scoreio::MixerItem& item);
    virtual void mixTracks(const std::vector<scoreio::MixerItem>& /*items*/) {}

    // The frames by which the output lags the position at normal speed.
    int64_t getLatencySamples() const { return latency; }
    void setLatencySamples(int64_t frames);
    // The output frames by which it lags at the present speed. Every player keeps to this, and so to the
    // others.
    int64_t getDelay() const;

    // Adds the next frames to the block, which may have any length.
    void processSamples(std::span<float> block);

protected:
    // No renderer is asked for more at once.
    static constexpr int64_t MaxRenderFrames = 2048;

    // Adds the output of the next `sourceFrames` frames from the position, among which the loop never wraps.
    virtual void render(std::span<float> /*block*/, int64_t /*sourceFrames*/) {}
    // The position has jumped, or the speed has changed.
    virtual void relocate() {}
    // Drops the delayed output, and makes room for the present delay.
    virtual void resetBuffers() {}

    // The position on the output's time line, which runs slower or faster by the speed.
    int64_t getOutputPos() const;
    double getOffsetFrames() const { return timeOffset * sampleRate; }

    double volume = 1;
    double pan = 0;
    bool mute = false;
    int pitch = 0;
    int cents = 0;

private:
    struct Transport {
        bool playing = false;
        int64_t position = 0;
        // The part of a frame beyond the position, in units of 1 / speed.output.
        int64_t phase = 0;
        // Output frames of silence before the start, and of delayed output left to drain before the stop.
        int64_t startDelay = 0;
        int64_t tail = 0;
        int passesLeft = 0;
    };

    int64_t toFrames(double time) const;
    // The frames of the material by which what is heard lags the position.
    double getLagFrames() const;
    bool isLooping() const;
    int64_t getLoopLength() const;
    int64_t framesToLoopEnd() const;

    int64_t playStretch(std::span<float> block);
    void advance(std::span<float> block);
    void wrap(int64_t overshoot);
    void sendPlaybackTime();

    const uint32_t id;
    const PlayerType type;
    const int sampleRate;
    // Where the player's own material begins on the session's time line, in seconds.
    const double timeOffset;

    Transport transport;
    Speed speed;
    int64_t latency = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int loopTimes = 0;
    bool testing = false;
    PlaybackTimeCallback playbackTimeCallback = nullptr;
    double lastReportedTime = 0;
};

} // namespace audio
