#pragma once

// A SoundFont 2 bank, held whole in memory. It never changes once it is built, so any thread,
// the audio thread included, sets up notes from it without a lock.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/soundbank/records.h"

namespace audio {

class RiffReader;
class SoundBankSample;
class Voice;

enum class SoundBankTimeUnit { Plain, Timecents };

// The two zones that together say how a note sounds. The instrument zone always has a sample.
struct ZonePair {
    const SBPresetZone& presetZone;
    const SBInstrumentZone& instrumentZone;
};

class SoundBank {
public:
    static constexpr int PercussionBank = 128;

    // Logs the reason and throws AudioErr::SoundBank when the file is no usable bank.
    explicit SoundBank(const std::string& path);
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    const std::string& getName() const { return name; }
    bool isGMBank() const;

    // Gives the note its sample, loop, pitch curve and volume envelope. A note for which the bank
    // has no sound stays not inited. The note reads the bank's samples, so the bank must outlive it.
    void initSample(SoundBankSample& note) const;

    // A key or velocity outside the preset's limits is played by the nearest zone.
    std::optional<ZonePair> getZones(int bank, int preset, int key, int velocity, SampleType type) const;
    static SBLimits getPresetLimits(const SBPreset& preset);
    // Timecents are answered in seconds.
    static double generatorValue(Generator oper, const ZonePair& zones, int defaultValue,
                                 SoundBankTimeUnit unit = SoundBankTimeUnit::Plain);

private:
    // These four answer false when the bank is damaged beyond use.
    bool readInfoList(RiffReader& file);
    bool readSDataList(RiffReader& file);
    bool readPDataList(RiffReader& file);
    bool resolveZones();

    void fillInstrumentZones();
    void fillPresetZones();
    void fillPresets();
    void globalToLocalZoneGenerators();
    bool isTangled() const;

    const SBPreset* findPreset(int bank, int preset) const;
    Voice makeVoice(const SoundBankSample& note, SampleType type) const;

    std::string name;
    std::map<int, SBBank> banks;
    std::vector<SBPresetZone> presetZones;
    std::vector<SBGenerator> presetGenerators;
    std::vector<SBInstrument> instruments;
    std::vector<SBInstrumentZone> instrumentZones;
    std::vector<SBGenerator> instrumentGenerators;
    std::vector<SBSampleHeader> sampleHeaders;
    std::vector<float> sampleData;
};

} // namespace audio
