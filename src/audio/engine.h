#pragma once

// The process-wide state behind the functions of audio.h, for their use alone.
//
// Two locks guard it, taken in this order:
//  - setupMutex lets one call at a time load, open, build or close things, which may take long;
//  - mixMutex is held by the audio thread for each block, and by other threads only for moments.
// The transport needs just the second, so it waits for nothing but the block being mixed.

#include "audio/output.h"
#include "audio/players/synth.h"
#include "scoreio/model/score.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace audio {

// What a session knows of its score.
struct BarGrid {
    int64_t resolution = 0;
    std::vector<int64_t> barStarts;
};

// What a session holds beside its output. It goes when the players are removed.
struct Piece {
    std::shared_ptr<const Sync> sync;
    BarGrid bars;
    // Listed in the output too.
    std::shared_ptr<Synth> metronome;
    // Listed from a start with count-in until the next start.
    std::shared_ptr<Synth> countIn;
};

struct Engine {
    // Needs either lock, and throws AudioErr::NoOutput without a session.
    Output& requireOutput() const;

    std::mutex setupMutex;
    std::shared_ptr<const SoundBank> bank;
    std::optional<scoreio::Score> countInScore;
    std::string deviceName;
    // The two wood blocks of the General MIDI kit.
    int16_t metronomeAccentKey = 76;
    int16_t metronomeBeatKey = 77;

    // Changing these two takes both locks and reading them either. The output's players need mixMutex.
    std::mutex mixMutex;
    std::unique_ptr<Output> output;
    Piece piece;
};

Engine& engine();

// Score and recording need not be equally long. The one that has run out, or is draining its tail, has to be
// back with the other before anything gives it more to play. Needs mixMutex.
void regroup(const Output& output);

} // namespace audio
