#pragma once

// The heaviest score that a user is likely to play: eight tracks that keep a hundred notes sounding.

#include <array>

#include "support/scorebuilder.h"

namespace bench {

inline constexpr const char* RealBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Chords on every quarter note at 120 a minute, so a bar lasts two seconds.
inline scoreio::Score denseScore(int bars) {
    // Piano, organ, four guitars, bass and strings, counted from 1.
    constexpr std::array Presets{1, 17, 26, 28, 30, 31, 34, 49};
    constexpr std::array Roots{40, 36, 43, 38, 45};

    fixtures::ScoreBuilder builder;
    builder.bars(bars, "4/4", 120);
    for (size_t track = 0; track < Presets.size(); ++track) {
        builder.track("lead", Presets[track]);
        for (int beat = 0; beat < 4 * bars; ++beat) {
            std::vector<int> keys(12 + track % 2);
            for (size_t i = 0; i < keys.size(); ++i)
                keys[i] = Roots[beat % Roots.size()] + 3 * static_cast<int>(i);
            builder.play(keys, 4);
        }
    }
    return builder.build();
}

} // namespace bench
