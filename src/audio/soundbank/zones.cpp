// Links the lists of a bank to one another, and finds the zones that play a key. No index from the
// file is trusted: one that points outside its list refers to nothing.
#include <algorithm>
#include <cmath>

#include "audio/soundbank/soundbank.h"

namespace audio {
namespace {

constexpr int HighestKey = 127;
constexpr uint8_t UnpitchedRootKey = 60;
constexpr int SampleModeBits = 0x03;
constexpr double TimecentsPerDoubling = 1200;

// A zone has each generator once at most; a range many times as long comes from a damaged index.
constexpr size_t MaxGeneratorsPerZone = 4 * GeneratorCount;
// Both are far beyond what real banks reach.
constexpr size_t MaxLinks = size_t{1} << 20;
// Counted per preset, because getZones may visit all these pairs for a single note, whereas
// MaxLinks bounds the bank as a whole.
constexpr size_t MaxZonePairsPerPreset = size_t{1} << 20;

// Clamping `end` first and then `begin` to it makes a bad range empty instead of out of bounds. In
// a list of 10, the range 12 to 15 becomes 10 to 10, and 8 to 5 becomes 5 to 5.
template <typename List>
auto slice(List& list, size_t begin, size_t end) {
    end = std::min(end, list.size());
    begin = std::min(begin, end);
    return std::span(list).subspan(begin, end - begin);
}

// The span looks into `zones` itself, so it stays valid only as long as that list is not
// reallocated.
template <typename List, typename Owner>
auto zonesOf(List& zones, const Owner& owner) {
    return slice(zones, owner.bagStart, owner.bagEnd);
}

template <typename Record>
const Record* recordAt(const std::vector<Record>& list, int16_t amount) {
    // Indices are unsigned 16-bit numbers held in a signed field: -25536 stands for record 40000,
    // and -1 for 65535.
    const auto index = static_cast<uint16_t>(amount);
    return index < list.size() ? &list[index] : nullptr;
}

// A range packs its low limit into the low byte and its high limit into the high byte: 0x3C24
// covers 36 to 60. Generators with a number outside the table are dropped.
void store(SBZone& zone, const SBGenerator& generator) {
    const auto low = static_cast<uint8_t>(generator.amount);
    const auto high = static_cast<uint8_t>(generator.amount >> 8);
    const auto number = static_cast<size_t>(generator.oper);
    if (generator.oper == Generator::KeyRange) {
        zone.keyLo = low;
        zone.keyHi = high;
    } else if (generator.oper == Generator::VelocityRange) {
        zone.velLo = low;
        zone.velHi = high;
    } else if (number < GeneratorCount) {
        zone.generators[number] = generator.amount;
    }
}

// Hands each zone its generators through `apply`. A zone that does not end on `link` is global.
template <typename Zone, typename Apply>
void fillZones(std::vector<Zone>& zones, const std::vector<SBGenerator>& generators, Generator link,
               Apply apply) {
    for (size_t i = 0; i < zones.size(); ++i) {
        // A zone's generators end where the next zone's begin, and the last zone takes the rest of
        // the list. If the next index is lower, the zone gets none.
        const size_t end = i + 1 < zones.size() ? zones[i + 1].genIndex : generators.size();
        const auto own = slice(generators, zones[i].genIndex, end);
        // A zone skipped here keeps its defaults, its `global` flag included.
        if (own.size() > MaxGeneratorsPerZone) continue;
        zones[i].global = own.empty() || own.back().oper != link;
        // Generators are applied in list order, so when `store` meets the same one twice, the
        // later value stands.
        for (const SBGenerator& generator : own) apply(zones[i], generator);
    }
}

template <typename Zone>
void inheritFromGlobalZone(std::span<Zone> zones) {
    // Searching from the back picks the last global zone if there are several.
    const auto global =
        std::find_if(zones.rbegin(), zones.rend(), [](const Zone& zone) { return zone.global; });
    if (global == zones.rend()) return;
    for (Zone& zone : zones) {
        for (size_t i = 0; i < GeneratorCount; ++i) {
            // Tests whether a value is present, not whether it is zero, so a zone's explicit 0 is
            // kept. Key and velocity ranges are not in this table and are not handed down.
            if (!zone.generators[i]) zone.generators[i] = global->generators[i];
        }
    }
}

// Both ends of a range belong to it. A zone whose low limit is above its high one never plays.
bool plays(const SBZone& zone, int key, int velocity) {
    return !zone.global && key >= zone.keyLo && key <= zone.keyHi && velocity >= zone.velLo &&
           velocity <= zone.velHi;
}

// A request for Mono takes a sample of whatever type; other requests take their own type, Mono or
// Linked.
bool accepts(SampleType asked, SampleType type) {
    return asked == SampleType::Mono || type == asked || type == SampleType::Mono ||
           type == SampleType::Linked;
}

} // namespace

// The three fill steps set the spans and `global` flags that the later steps read. The tangle
// check must come before the global values are handed down, since that walks the zones of every
// preset and instrument. The links point into the bank's own lists, so those must not grow or be
// replaced afterwards.
bool SoundBank::resolveZones() {
    fillInstrumentZones();
    fillPresetZones();
    fillPresets();
    if (isTangled()) return false;
    globalToLocalZoneGenerators();
    return true;
}

void SoundBank::fillInstrumentZones() {
    fillZones(instrumentZones, instrumentGenerators, Generator::Sample,
              [&](SBInstrumentZone& zone, const SBGenerator& generator) {
                  switch (generator.oper) {
                  case Generator::Sample:
                      zone.sample = recordAt(sampleHeaders, generator.amount);
                      // In a zone that is not global the sample comes last, so a root key set by
                      // OverridingRootKey is already there and takes precedence over the sample's
                      // own pitch. A zone without a sample is passed over by getZones.
                      if (!zone.sample || zone.rootKey != 0) break;
                      // The format marks an unpitched sample with a pitch that is no key.
                      zone.rootKey = zone.sample->originalPitch <= HighestKey ? zone.sample->originalPitch
                                                                              : UnpitchedRootKey;
                      break;
                  case Generator::SampleModes:
                      // Higher bits are ignored: an amount of 5 gives mode 1.
                      zone.sampleModes = static_cast<uint8_t>(generator.amount & SampleModeBits);
                      break;
                  case Generator::OverridingRootKey:
                      // Editors write -1 for "no override".
                      if (generator.amount >= 0 && generator.amount <= HighestKey)
                          zone.rootKey = static_cast<uint8_t>(generator.amount);
                      break;
                  default: store(zone, generator);
                  }
              });
}

void SoundBank::fillPresetZones() {
    fillZones(presetZones, presetGenerators, Generator::Instrument,
              [&](SBPresetZone& zone, const SBGenerator& generator) {
                  if (generator.oper != Generator::Instrument) {
                      store(zone, generator);
                  } else if (const SBInstrument* instrument = recordAt(instruments, generator.amount)) {
                      // Takes all zones of the instrument, global ones included, so whoever walks
                      // them has to skip those. An index without an instrument leaves the span
                      // empty, and the preset zone then plays nothing.
                      zone.instrumentZones = zonesOf(instrumentZones, *instrument);
                  }
              });
}

void SoundBank::fillPresets() {
    for (auto& [bankNumber, bank] : banks) {
        for (auto& [number, preset] : bank.presets) preset.zones = zonesOf(presetZones, preset);
    }
}

// A small file can claim the same zones over and over, so often that walking them would hang the
// load, or the audio thread at every note.
bool SoundBank::isTangled() const {
    size_t links = 0;
    for (const SBInstrument& instrument : instruments) links += zonesOf(instrumentZones, instrument).size();
    for (const auto& [bankNumber, bank] : banks) {
        for (const auto& [number, preset] : bank.presets) {
            // The pairs can explode while the links stay few: 1000 preset zones that each name an
            // instrument of 2000 zones add 1000 links but make 2,000,000 pairs, which is over the
            // bound.
            size_t pairs = 0;
            for (const SBPresetZone& zone : preset.zones) pairs += zone.instrumentZones.size();
            links += preset.zones.size();
            if (links > MaxLinks || pairs > MaxZonePairsPerPreset) return true;
        }
    }
    // Still needed after the loop, since a bank without presets never gets to the check inside it.
    return links > MaxLinks;
}

// Presets and instruments inherit separately, because generatorValue adds their values together.
// Where two owners share a zone, the values it got from the first stay, as only empty places are
// filled.
void SoundBank::globalToLocalZoneGenerators() {
    for (const auto& [bankNumber, bank] : banks) {
        for (const auto& [number, preset] : bank.presets) inheritFromGlobalZone(zonesOf(presetZones, preset));
    }
    for (const SBInstrument& instrument : instruments)
        inheritFromGlobalZone(zonesOf(instrumentZones, instrument));
}

// The instrument's value, or the default, is the base, and the preset's value is an offset on it.
// In timecents, -1200 from the instrument and 2400 from the preset make 1200, which gives a factor
// of 2. In other units the sum is returned as it is.
double SoundBank::generatorValue(Generator oper, const ZonePair& zones, int defaultValue,
                                 SoundBankTimeUnit unit) {
    const auto number = static_cast<size_t>(oper);
    const int value = zones.instrumentZone.generators.at(number).value_or(defaultValue) +
                      zones.presetZone.generators.at(number).value_or(0);
    return unit == SoundBankTimeUnit::Timecents ? std::exp2(value / TimecentsPerDoubling) : value;
}

// Finds the smallest key and velocity ranges that enclose all local instrument zones; gaps between
// them are not kept. Zones for keys 36 to 60 and 72 to 96 give 36 to 96.
SBLimits SoundBank::getPresetLimits(const SBPreset& preset) {
    std::optional<SBLimits> limits;
    for (const SBPresetZone& presetZone : preset.zones) {
        if (presetZone.global) continue;
        for (const SBInstrumentZone& zone : presetZone.instrumentZones) {
            if (zone.global) continue;
            // The first zone supplies the starting limits, so that the defaults of SBLimits cannot
            // widen the result.
            const SBLimits known = limits.value_or(zone);
            limits = {.keyLo = std::min(known.keyLo, zone.keyLo),
                      .keyHi = std::max(known.keyHi, zone.keyHi),
                      .velLo = std::min(known.velLo, zone.velLo),
                      .velHi = std::max(known.velHi, zone.velHi)};
        }
    }
    return limits.value_or(SBLimits{});
}

const SBPreset* SoundBank::findPreset(int bank, int preset) const {
    const auto inBank = banks.find(bank);
    if (inBank == banks.end()) return nullptr;
    const auto found = inBank->second.presets.find(preset);
    return found == inBank->second.presets.end() ? nullptr : &found->second;
}

// A key or velocity outside the preset's limits is moved to the nearest limit: with limits 36 to
// 96, key 20 plays as 36. A key in a gap between the zones is not moved and finds nothing.
std::optional<ZonePair> SoundBank::getZones(int bank, int preset, int key, int velocity,
                                            SampleType type) const {
    const SBPreset* found = findPreset(bank, preset);
    if (!found) return std::nullopt;

    // Not std::clamp: a damaged zone can have its limits the wrong way round.
    const SBLimits limits = getPresetLimits(*found);
    key = std::min<int>(limits.keyHi, std::max<int>(key, limits.keyLo));
    velocity = std::min<int>(limits.velHi, std::max<int>(velocity, limits.velLo));

    // The first pair that matches in list order wins, even if later ones would match too.
    for (const SBPresetZone& presetZone : found->zones) {
        if (!plays(presetZone, key, velocity)) continue;
        for (const SBInstrumentZone& zone : presetZone.instrumentZones) {
            if (plays(zone, key, velocity) && zone.sample && accepts(type, zone.sample->sampleType)) {
                return ZonePair{presetZone, zone};
            }
        }
    }
    return std::nullopt;
}

} // namespace audio
