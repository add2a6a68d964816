#pragma once

// Turns a score and a recording into pulse maps, the form in which the two are compared.

#include <span>

#include "dspunits/alignment/pulsemap.h"
#include "scoreio/model/score.h"

namespace autosync {

// The steps of the score that the sync compares as a whole are this many pulses long.
constexpr int PulsesPerQuarter = 12;

// How many pulses getPulseMapFromScore lays over the score: this is known before they are built.
int64_t countPulses(scoreio::Score& score);

// Lays pulses over the score at its written tempos, usually 48 to a whole note, and lists as regions the
// spans in which a tempo holds for 20 s or more. Throws ScoreIOErr::Read for a score of absurd length.
dspunits::PulseMap getPulseMapFromScore(scoreio::Score& score);

// Adds the chroma of a track's events to the map, and widens its range of keys.
void writePulseMapTrack(std::span<const scoreio::Event> events, int64_t ticksPerPulse,
                        dspunits::PulseMap& map);

dspunits::PulseMap getPulseMapFromChromogram(const dspunits::Chromogram& chromogram,
                                             const dspunits::BeatGrid& beatGrid);

} // namespace autosync
