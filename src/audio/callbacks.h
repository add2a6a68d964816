#pragma once

// The functions through which the audio engine calls its host.

#include <cstdint>

namespace audio {

// Called on the audio thread in the middle of a block: it must neither wait nor call the audio engine.
using PlaybackTimeCallback = void (*)(double time, bool isPlaying, bool isEnding, uint32_t playerId);

// Stored for the day the engine watches for device changes; nothing calls it yet.
using DeviceChangeCallback = void (*)(const char* deviceName);

} // namespace audio
