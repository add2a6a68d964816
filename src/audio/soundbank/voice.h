#pragma once

// One channel of a note: a sample, read at the pace of a pitch curve and shaped by a volume
// envelope. Positions are output frames counted from the note's start. Rendering allocates nothing.

#include <cstdint>
#include <span>
#include <vector>

#include "audio/soundbank/envelope.h"
#include "audio/soundbank/samplereader.h"

namespace audio {

class Voice {
public:
    // The attenuation, in centibels, at which nothing is heard any more.
    static constexpr int Silence = 1000;

    // A voice that is not inited, and stays silent.
    Voice() = default;
    // The values of `volume` are attenuations in centibels, those of `steps` sample points per
    // frame. Each needs at least one point.
    Voice(const SampleReader& sample, int64_t frames, std::vector<Envelope::Point> volume,
          std::vector<Envelope::Point> steps);

    void initVolEnv(std::vector<Envelope::Point> points);
    void appendVolEnv(std::vector<Envelope::Point> points);
    int volEnvValAt(int64_t position) const;
    void initStepEnv(std::vector<Envelope::Point> points);
    // Lets the pitch swing over the last stretch on which it is steady.
    void addVibrato(int outputRate);

    bool isInited() const { return inited; }
    bool isFinished() const { return finished; }

    // A negative position makes the voice wait that long before it starts.
    // Unless it rings on, the sample is read from where the present stretch of the pitch curve began.
    void seek(int64_t position, bool ringsOn = false);
    // Adds the next `out.size()` frames to `out`, and to `twin` unless that is empty.
    void addTo(std::span<float> out, std::span<float> twin = {});

private:
    bool checkInited();
    size_t render(std::span<float> block);
    size_t applyVolume(std::span<float> block, const Envelope::Ramp& ramp) const;
    void applyEndFade(std::span<float> block) const;

    SampleReader reader;
    Envelope volEnv;
    Envelope stepEnv;
    int64_t length = 0;
    int64_t playPos = 0;
    bool inited = false;
    bool finished = false;
    bool reportedNotInited = false;
};

} // namespace audio
