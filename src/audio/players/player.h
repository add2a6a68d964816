#pragma once

// Plays the recording at any speed and pitch. The stretcher is fed one unbroken stream, in which a loop's
// start follows its end, so a wrap leaves no gap.

#include "audio/players/playerbase.h"
#include "audio/stretcher.h"
#include "xaudio/reader.h"

#include <string>
#include <vector>

namespace audio {

class Player : public PlayerBase {
public:
    // The file begins this many seconds into the session's time line.
    static constexpr double TimeOffset = 0.035;

    // Throws the decoder's error when the file cannot be read.
    explicit Player(const std::string& path);

    void release() override { stretcher.release(); }
    void pause() override;
    double getTotalTime() const override;
    int64_t getTotalSamples() const override { return reader.getTotalSamples(); }

private:
    explicit Player(xaudio::Reader recording);

    void render(std::span<float> block, int64_t sourceFrames) override;
    void relocate() override;
    void resetBuffers() override;

    void read(int64_t frames);
    void stretch();
    void addTo(std::span<float> block) const;
    size_t valuesIn(int64_t frames) const;

    xaudio::Reader reader;
    Stretcher stretcher;
    // The file's next frame; outside the file there is silence.
    int64_t readPos = 0;
    // Interleaved frames that wait for the stretcher, and those that it has made. Neither grows while
    // playing.
    std::vector<float> input;
    std::vector<float> output;
};

} // namespace audio
