#pragma once

// The functions through which the audio engine calls its host.

#include <cstdint>

namespace audio {

// Called on the audio thread in the middle of a block: it must neither wait nor call the audio engine.
using PlaybackTimeCallback = void (*)(double time, bool isPlaying, bool isEnding, uint32_t playerId);

// Stored but never called: the engine does not watch for device changes.
using DeviceChangeCallback = void (*)(const char* deviceName);

} // namespace audio
