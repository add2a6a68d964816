#pragma once

// Pulls sound out of a player as the output would.

#include "audio/players/playerbase.h"
#include "support/signals.h"

namespace fixtures {

// Interleaved stereo.
inline Signal listen(audio::PlayerBase& player, size_t frames, size_t blockFrames = 2048) {
    Signal sound(frames * audio::OutputChannels);
    for (std::span rest(sound); !rest.empty();) {
        const size_t count = std::min(rest.size(), blockFrames * audio::OutputChannels);
        player.processSamples(rest.first(count));
        rest = rest.subspan(count);
    }
    return sound;
}

} // namespace fixtures
