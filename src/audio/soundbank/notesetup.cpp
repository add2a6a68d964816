// Sets up a note from the zones that play it: its sample, its volume envelope and its pitch curve.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "audio/soundbank/soundbank.h"
#include "audio/soundbank/soundbanksample.h"

namespace audio {
namespace {

constexpr int MaxVelocity = 125;
constexpr double FullVelocity = 127;
constexpr double VelocityRangeCentibels = 960;

// About a millisecond.
constexpr int DefaultTimecents = -12000;
constexpr int CentsPerKey = 100;
constexpr double KeysPerOctave = 12;

constexpr int64_t MaxVolumeInFrames = 40000;
constexpr int64_t MutedHoldFrames = 100;
constexpr int64_t DeadDecayFrames = 20000;
constexpr int64_t PalmMuteDecayFrames = 100000;

bool has(const scoreio::Event& event, std::string_view effect) {
    return scoreio::findEffect(effect, event) != nullptr;
}

// The attenuation at the top of the attack, in whole centibels.
double peakAttenuation(const ZonePair& zones, int velocity) {
    // Velocity 0 is handled apart because its logarithm is infinite. Velocity 64 gives a share of
    // about 0.124, or 119 centibels; with an initial attenuation of 25, cut to 2, the result is
    // 121.
    const double share = velocity == 0 ? 1 : -5.0 / 24 * std::log10(std::pow(velocity / FullVelocity, 2));
    const double initial = SoundBank::generatorValue(Generator::InitialAttenuation, zones, 0);
    return std::trunc(std::trunc(initial / 10) + VelocityRangeCentibels * share);
}

// The values are attenuations, so a larger one is quieter. The curve falls from silence to the
// peak, holds, then rises by the sustain amount.
std::vector<Envelope::Point> volumeCurve(const SoundBankSample& note, const ZonePair& zones, int velocity) {
    const auto framesOf = [&](Generator stage) {
        const double seconds =
            SoundBank::generatorValue(stage, zones, DefaultTimecents, SoundBankTimeUnit::Timecents);
        return toFrames(seconds * note.getOutputRate());
    };
    const bool swells = has(note.getEvent(), "volumeIn");
    const bool dead = has(note.getEvent(), "dead");
    const bool muted = dead || has(note.getEvent(), "palmMute");
    // A note that is both dead and palm-muted takes the shorter, dead decay.
    const int64_t mutedDecay = dead ? DeadDecayFrames : PalmMuteDecayFrames;

    const int64_t delayEnd = swells ? 0 : framesOf(Generator::VolEnvDelay);
    // A swelling note spends its whole length on the attack, up to the limit, and has no delay
    // before it.
    const int64_t attackEnd = delayEnd + (swells ? std::min(MaxVolumeInFrames, note.getLength())
                                                 : framesOf(Generator::VolEnvAttack));
    // If the attack ends at frame 86, a dead note holds until 186 and decays until 20186, whatever
    // the zone says.
    const int64_t holdEnd = attackEnd + (muted ? MutedHoldFrames : framesOf(Generator::VolEnvHold));
    const int64_t decayEnd = holdEnd + (muted ? mutedDecay : framesOf(Generator::VolEnvDecay));

    const auto peak = static_cast<float>(peakAttenuation(zones, velocity));
    // A negative sustain counts as 0, so the decay cannot end louder than the peak.
    const double sustain =
        muted ? Voice::Silence : std::max(0.0, SoundBank::generatorValue(Generator::VolEnvSustain, zones, 0));
    return {{delayEnd, Voice::Silence},
            {attackEnd, peak},
            {holdEnd, peak},
            {decayEnd, peak + static_cast<float>(sustain)}};
}

std::vector<Envelope::Point> stepCurve(const SoundBankSample& note, const ZonePair& zones) {
    const SBSampleHeader& sample = *zones.instrumentZone.sample;
    // At the default of 100 a key is a semitone; at 0 all keys sound at the same pitch.
    const double scale = SoundBank::generatorValue(Generator::ScaleTuning, zones, CentsPerKey) / CentsPerKey;
    // The coarse tuning is in keys, while the correction and the fine tuning are in cents and need
    // the division.
    const double offset =
        SoundBank::generatorValue(Generator::CoarseTune, zones, 0) +
        (sample.pitchCorrection + SoundBank::generatorValue(Generator::FineTune, zones, 0)) / CentsPerKey;
    const double keys = note.getTransposition() + note.getEvent().key - zones.instrumentZone.rootKey;
    const auto stepFor = [&](double bend) {
        // The step is how many sample frames pass per output frame. Twelve keys above the root the
        // ratio is 2, so a 22050 Hz sample played at 44100 Hz has a step of 1.
        const double ratio = std::exp2(((keys + bend) * scale + offset) / KeysPerOctave);
        return static_cast<float>(
            std::min(ratio * sample.sampleRate / note.getOutputRate(), SampleReader::MaxStep));
    };

    const auto& bends = note.getEvent().pitchAlt;
    if (bends.empty()) {
        const float step = stepFor(0);
        return {{0, step}, {note.getLength(), step}};
    }
    std::vector<Envelope::Point> curve;
    curve.reserve(bends.size());
    // Bend positions are fractions of the note: 0.5 in a note of 44100 frames falls on frame
    // 22050.
    for (const auto& bend : bends)
        curve.push_back({toFrames(static_cast<double>(note.getLength()) * bend.pos), stepFor(bend.val)});
    return curve;
}

// A header that reaches outside the data gives an empty sample, and with it a silent note.
SampleReader readerFor(const SBInstrumentZone& zone, std::span<const float> sampleData) {
    const SBSampleHeader& sample = *zone.sample;
    // The order of start and end is checked too, because their unsigned difference would otherwise
    // wrap to a huge length.
    if (sample.start > sample.end || sample.end > sampleData.size()) return {};
    const auto data = sampleData.subspan(sample.start, sample.end - sample.start);
    return zone.sampleModes != 0 ? SampleReader(data, sample.loopStart, sample.loopEnd) : SampleReader(data);
}

} // namespace

void SoundBank::initSample(SoundBankSample& note) const {
    // A note is set up again after a change of speed or pitch, so voices from the last time have
    // to go.
    note.voices.clear();
    if (note.getEvent().midiBank == PercussionBank) {
        note.voices.push_back(makeVoice(note, SampleType::Left));
        note.voices.push_back(makeVoice(note, SampleType::Right));
    } else {
        note.voices.push_back(makeVoice(note, SampleType::Mono));
    }
}

Voice SoundBank::makeVoice(const SoundBankSample& note, SampleType type) const {
    const scoreio::Event& event = note.getEvent();
    const int bank = banks.contains(event.midiBank) ? event.midiBank : 0;
    // Events count presets from 1.
    const int preset =
        event.midiPreset > 0 && findPreset(bank, event.midiPreset - 1) ? event.midiPreset - 1 : 0;
    // The limited velocity both selects the zones and sets the attenuation, so 127 is treated as
    // 125.
    const int velocity = std::clamp(event.velocity, 0, MaxVelocity);

    const auto zones = getZones(bank, preset, event.key, velocity, type);
    // With no matching zone the event is reported and a default voice returned, so the note still
    // gets its usual number of voices.
    if (!zones) {
        event.print(std::cout << "Failed to init soundbank sample ");
        return {};
    }

    Voice voice(readerFor(zones->instrumentZone, sampleData), note.getLength(),
                volumeCurve(note, *zones, velocity), stepCurve(note, *zones));
    if (has(event, "vibrato")) voice.addVibrato(note.getOutputRate());
    return voice;
}

} // namespace audio
