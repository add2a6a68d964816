#pragma once

// The records of a SoundFont 2 bank: a preset is made of zones that name instruments, and an
// instrument of zones that name samples. They point into the lists of the bank that owns them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace audio {

// The generators that the engine acts on, by their numbers in the file.
enum class Generator : uint16_t {
    VolEnvDelay = 33,
    VolEnvAttack = 34,
    VolEnvHold = 35,
    VolEnvDecay = 36,
    VolEnvSustain = 37,
    Instrument = 41,
    KeyRange = 43,
    VelocityRange = 44,
    InitialAttenuation = 48,
    CoarseTune = 51,
    FineTune = 52,
    Sample = 53,
    SampleModes = 54,
    ScaleTuning = 56,
    OverridingRootKey = 58,
};

// The format defines no generator with a higher number.
inline constexpr size_t GeneratorCount = 61;

enum class SampleType : uint16_t { Mono = 1, Right = 2, Left = 4, Linked = 8 };

struct SBGenerator {
    Generator oper{};
    int16_t amount = 0;
};

struct SBSampleHeader {
    std::string name;
    uint32_t start = 0;
    uint32_t end = 0;
    // The loop points count from `start`.
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t sampleRate = 0;
    uint8_t originalPitch = 0;
    int8_t pitchCorrection = 0;
    uint16_t sampleLink = 0;
    SampleType sampleType = SampleType::Mono;
};

// The keys and velocities that something answers to, both ends included.
struct SBLimits {
    uint8_t keyLo = 0;
    uint8_t keyHi = 127;
    uint8_t velLo = 0;
    uint8_t velHi = 127;

    bool operator==(const SBLimits&) const = default;
};

struct SBZone : SBLimits {
    uint16_t genIndex = 0;
    // A global zone makes no sound; it lends its generators to the zones beside it.
    bool global = false;
    // Amounts by generator number.
    std::array<std::optional<int16_t>, GeneratorCount> generators;
};

struct SBInstrumentZone : SBZone {
    const SBSampleHeader* sample = nullptr;
    uint8_t sampleModes = 0;
    uint8_t rootKey = 0;
};

struct SBInstrument {
    std::string name;
    uint16_t bagStart = 0;
    uint16_t bagEnd = 0;
};

struct SBPresetZone : SBZone {
    std::span<const SBInstrumentZone> instrumentZones;
};

struct SBPreset {
    std::string name;
    uint16_t bagStart = 0;
    uint16_t bagEnd = 0;
    std::span<const SBPresetZone> zones;
};

struct SBBank {
    // By preset number. A file may use any of 65536 numbers, so only those that it defines take room.
    std::map<int, SBPreset> presets;
};

} // namespace audio
