#pragma once

// Lengths that only decoding all of a recording could count. One file is opened several times in a row, by
// the session, the analysis and the sync, and each open would decode all of it again.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace xaudio {

struct CountedLength {
    int64_t frames = 0;
    // Whether the numbers or the times of the blocks place them.
    bool isPlaced = false;
};

// The file as it is now, and how it is read: a part of it, and at which channels and rate.
using CountKey = std::array<int64_t, 9>;

// None when the file cannot be told apart from others.
std::optional<CountKey> countKeyOf(std::FILE* file, int64_t begin, int64_t end, int channels, int rate);

std::optional<CountedLength> findCountedLength(const std::optional<CountKey>& key);
void keepCountedLength(const std::optional<CountKey>& key, CountedLength length);

} // namespace xaudio
