/*
 * Checks how a SoundBank reads SoundFont files and picks the samples for a note. The tests build a
 * small bank with the fixtures, at times damage its bytes, load it and either query its zones or
 * render a note through notes::play. Most tell samples apart by level, which sampleHeard turns
 * back into an index. Failures are checked by the exception thrown on loading, or by the text on
 * standard output when a single note cannot play.
 */
#include "audio/soundbank/soundbank.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "audio/errors.h"
#include "notes.h"

namespace {

using audio::SampleType;
using enum audio::Generator;
using fixtures::Bank;
using fixtures::range;
using fixtures::steadySample;
using notes::event;
using notes::load;
using testing::HasSubstr;

// Overwrites as many bytes as the new text has, so the file keeps its length and the chunk sizes
// stay true. A text that is not found makes replace throw, which fails the test.
std::string replaced(std::string bytes, const std::string& text, const std::string& with) {
    return bytes.replace(bytes.find(text), with.size(), with);
}

// Overwrites bytes of a sub-chunk's body.
std::string patched(std::string bytes, const std::string& id, size_t offset, const std::string& with) {
    // Skips the four letters of the id and the four bytes of the size to reach the body.
    return bytes.replace(bytes.find(id) + 8 + offset, with.size(), with);
}

// Sample n of these banks is a constant of n + 1 thousand, so the level of a note tells which one plays.
Bank withNumberedSamples(int count) {
    Bank bank;
    for (int i = 1; i <= count; ++i) bank.samples.push_back(steadySample(static_cast<int16_t>(1000 * i)));
    return bank;
}

fixtures::BankZone zoneOf(int16_t sample, fixtures::BankZone generators = {}) {
    // The caller's generators come first because the format wants a key range at the head of a
    // zone and the sample at its end. Mode 1 loops the sample, so that it lasts as long as the
    // note.
    generators.insert(generators.end(), {{SampleModes, 1}, {Sample, sample}});
    return generators;
}

int sampleHeard(const std::vector<float>& frames) {
    // Sample 2 has the value 3000, which is heard as about 0.0916; times 32.767 that is 3, less
    // one is 2. Silence gives -1, which is NoSample.
    return static_cast<int>(std::lround(frames.at(1000) * 32.767)) - 1;
}

int sampleHeard(const audio::SoundBank& bank, const scoreio::Event& played) {
    return sampleHeard(notes::play(bank, notes::note(played)).left);
}

constexpr int NoSample = -1;

TEST(SoundBank, RefusesWhatIsNoBankAndLogsWhy) {
    const std::string good = fixtures::sineAndClickBank().toBytes();
    const auto logOf = [](const auto& attempt) {
        // The capture starts before the attempt, so the text handed back is what the refused load
        // printed.
        testing::internal::CaptureStdout();
        EXPECT_THAT(attempt, testing::Throws<audio::AudioErr>(audio::AudioErr::SoundBank));
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_THAT(logOf([] { audio::SoundBank("/no/such/bank"); }),
                HasSubstr("Failed to open sound bank file.\n"));

    // Each case breaks one stage of the reading, in file order. The bytes after smpl overwrite the
    // chunk's size with 0xfffffffe, far more than the file holds, and the last case cuts off the
    // end of the preset data.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Failed parse sound bank file. (RIFF)"},
        {replaced(good, "sfbk", "WAVE"), "Failed parse sound bank file. (sfbk)"},
        {replaced(good, "LIST", "JUNK"), "Failed to parse sound bank file. (INFO)"},
        {replaced(good, "sdta", "pdta"), "Failed to parse sound bank file. (sdata)"},
        {replaced(good, "smpl", "smpl\xfe\xff\xff\xff"), "Failed to parse sound bank file. (sdata)"},
        {replaced(good, "pdta", "sdta"), "Failed to parse sound bank file. (pdta)"},
        {good.substr(0, good.size() - 10), "Failed to parse sound bank file. (pdta)"},
    };
    for (const auto& [bytes, line] : cases) {
        EXPECT_THAT(logOf([&damaged = bytes] { load(damaged); }), HasSubstr(line + "\n"));
    }
}

TEST(SoundBank, ReadsNameAndSampleHeaders) {
    const auto bank = load(Bank().add(0, 0, fixtures::clickSample()).add(3, 5, fixtures::sineSample()));
    EXPECT_EQ(bank.getName(), "Tiny");
    EXPECT_FALSE(bank.isGMBank());
    // Presets count from 0 here, unlike in events. Bank 3 holds preset 5 alone, so asking for
    // preset 4 finds no zones.
    EXPECT_FALSE(bank.getZones(3, 4, 60, 100, SampleType::Mono));

    const auto& header = *bank.getZones(3, 5, 60, 100, SampleType::Mono).value().instrumentZone.sample;
    // The loop points are less than the start of 441, so they count from the sample's start and
    // not from that of the whole pool.
    EXPECT_EQ(std::tuple(header.start, header.end, header.loopStart, header.loopEnd, header.sampleRate),
              std::tuple(441U, 741U, 100U, 200U, 44000U));
}

TEST(SoundBank, PlaysEveryPresetOfARealBank) {
    const audio::SoundBank bank("/usr/share/sounds/sf2/TimGM6mb.sf2");
    EXPECT_TRUE(bank.isGMBank());
    for (int preset = 1; preset <= 128; ++preset) {
        // Four seconds leave a preset with a slow attack time to become audible.
        const auto sound = notes::play(bank, notes::note(event(60, 127, 0, preset), 4));
        EXPECT_GT(std::ranges::max(sound.left), 0.01) << preset;
        EXPECT_LE(std::ranges::max(sound.left), 1) << preset;
    }
}

TEST(SoundBank, ChoosesZoneByKeyAndVelocityAndFallsBack) {
    Bank tiny = withNumberedSamples(5);
    // The first zone of the first instrument names no sample and so is global: its range of keys 0
    // to 1 must neither play nor limit the zones after it. Sample 2 asks for velocities above 125
    // and is therefore never heard.
    tiny.instruments = {
        {{{KeyRange, range(0, 1)}},
         zoneOf(0, {{KeyRange, range(40, 59)}}),
         zoneOf(1, {{KeyRange, range(60, 90)}, {VelocityRange, range(0, 125)}}),
         zoneOf(2, {{KeyRange, range(60, 90)}, {VelocityRange, range(126, 127)}})},
        {zoneOf(3)},
        {zoneOf(4)},
    };
    tiny.presets = {{0, 0, {{{Instrument, 0}}}},
                    {0, 7, {{{KeyRange, range(0, 64)}, {Instrument, 1}}, {{Instrument, 2}}}},
                    {8, 1, {{{Instrument, 2}}}}};
    const auto bank = load(tiny);

    // Event preset 8 is the bank's preset 7. Keys 10 and 100 lie outside all ranges and take the
    // nearest zone. Bank 9 does not exist, so its preset 8 comes from bank 0, and preset numbers 0
    // and 999 end up at the first preset.
    const std::pair<scoreio::Event, int> cases[] = {
        {event(59), 0},
        {event(60), 1}, // The two highest velocities count as 125.
        {event(10), 0},
        {event(100), 1},
        {event(64, 127, 0, 8), 3},
        {event(65, 127, 0, 8), 4},
        {event(50, 127, 8, 2), 4},
        {event(50, 127, 9, 8), 3},
        {event(50, 127, 0, 0), 0},
        {event(50, 127, -1, 999), 0},
    };
    for (const auto& [played, sample] : cases)
        EXPECT_EQ(sampleHeard(bank, played), sample) << played.toJSON();

    testing::internal::CaptureStdout();
    // Neither bank 8 nor bank 0 has the bank's preset 4, so the note stays silent and a line is
    // logged.
    EXPECT_EQ(sampleHeard(bank, event(50, 90, 8, 5)), NoSample);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to init soundbank sample event (bank:8 preset:5 key:50 vel:90)\n");
}

TEST(SoundBank, AddsPresetGeneratorsAndInheritsGlobalOnes) {
    Bank tiny = withNumberedSamples(1);
    tiny.instruments = {{{{CoarseTune, 3}, {FineTune, 40}}, zoneOf(0, {{FineTune, 7}})}};
    tiny.presets = {{0, 0, {{{CoarseTune, 10}, {VolEnvAttack, 1200}}, {{CoarseTune, 20}, {Instrument, 0}}}}};
    const auto bank = load(tiny);
    const auto zones = bank.getZones(0, 0, 60, 100, SampleType::Mono).value();

    // The preset zone's 20 replaces its global 10 and is added to the 3 that the instrument zone
    // inherits: 20 + 3 = 23.
    EXPECT_EQ(bank.generatorValue(CoarseTune, zones, 0), 23);
    // The zone's own 7 replaces the inherited 40, and no preset value is added.
    EXPECT_EQ(bank.generatorValue(FineTune, zones, 0), 7);
    // No zone sets this one, so the default passed in comes back.
    EXPECT_EQ(bank.generatorValue(ScaleTuning, zones, 100), 100);
    // The default of -12000 plus the preset's 1200 is -10800 timecents, and 2 to the power of
    // -10800 / 1200 = -9 is 1/512 s.
    EXPECT_EQ(bank.generatorValue(VolEnvAttack, zones, -12000, audio::SoundBankTimeUnit::Timecents),
              1.0 / 512);
}

TEST(SoundBank, PlaysPercussionAsAStereoPair) {
    Bank tiny = withNumberedSamples(3);
    tiny.samples[0].type = SampleType::Right;
    tiny.samples[1].type = SampleType::Left;
    // Key 35 has a zone for each side, key 36 one for the left alone, and key 37 a sample that
    // belongs to neither side.
    tiny.instruments = {{zoneOf(0, {{KeyRange, range(35, 35)}}), zoneOf(1, {{KeyRange, range(35, 36)}}),
                         zoneOf(2, {{KeyRange, range(37, 37)}})}};
    tiny.presets = {{0, 0, {{{Instrument, 0}}}}, {128, 0, {{{Instrument, 0}}}}};
    const auto bank = load(tiny);
    const auto heard = [&](int key, int bankNumber) {
        const auto sound = notes::play(bank, notes::note(event(key, 127, bankNumber)));
        return std::pair(sampleHeard(sound.left), sampleHeard(sound.right));
    };
    // In bank 128 each side gets its own sample, and a mono one serves both. In bank 0 the first
    // zone that matches plays on both sides, whatever side its sample names.
    EXPECT_EQ(heard(35, 128), std::pair(1, 0));
    EXPECT_EQ(heard(37, 128), std::pair(2, 2));
    EXPECT_EQ(heard(35, 0), std::pair(0, 0));

    testing::internal::CaptureStdout();
    // The left side plays on although the right one has no sample. The note is rendered in many
    // blocks, but the line about the missing side comes just once.
    EXPECT_EQ(heard(36, 128), std::pair(1, NoSample));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to init soundbank sample event (bank:128 preset:1 key:36 vel:127)\n"
              "Trying to process sample that is not inited.\n");
}

TEST(SoundBank, SilencesDamagedZonesAndPlaysTheRest) {
    // The second preset has zones, an instrument and a sample of its own, so it shows that the
    // damage stays with the first.
    const std::string good = Bank().add(0, 0, steadySample(1000)).add(0, 1, steadySample(2000)).toBytes();
    const std::string far = "\xff\xff";
    // Offsets follow the record layouts: a preset's zone index comes after a name of 20 bytes and
    // two numbers of 2 bytes, at 24. In igen each generator takes 4 bytes with its value in the
    // last two, so the second one's value is at 4 + 2 = 6. The value 0xffff points past the end of
    // each of these short tables.
    const std::string damaged[] = {
        patched(good, "phdr", 24, far), // The first preset's zones.
        patched(good, "pbag", 0, far),  // Its zone's generators.
        patched(good, "pgen", 2, far),  // That zone's instrument.
        patched(good, "inst", 20, far), // The instrument's zones.
        patched(good, "igen", 6, far),  // Its zone's sample.
        patched(good, "shdr", 20, far), // The sample's start.
        patched(good, "shdr", 24, far), // Its end.
    };
    testing::internal::CaptureStdout();
    for (const std::string& bytes : damaged) {
        const auto bank = load(bytes);
        EXPECT_EQ(sampleHeard(bank, event(69, 127, 0, 1)), NoSample) << &bytes - damaged;
        EXPECT_EQ(sampleHeard(bank, event(69, 127, 0, 2)), 1) << &bytes - damaged;
    }
    testing::internal::GetCapturedStdout();
}

TEST(SoundBank, KeepsPresetZeroWhenTheTerminalRecordHasAnotherName) {
    const std::string bytes = Bank().add(0, 0, steadySample(1000)).toBytes();
    // The last record closes the list by its place, whatever its name. Taken for a preset, it
    // could displace the real one.
    EXPECT_EQ(sampleHeard(load(replaced(bytes, "EOP", "End")), event()), 0);
}

TEST(SoundBank, RefusesAPresetThatWouldStallEveryNote) {
    Bank tiny = withNumberedSamples(1);
    // The preset names the same instrument 2000 times, and that has 2000 zones, so one note would
    // have 4 million pairs to search. The refusal comes on loading, before a note is played.
    tiny.instruments = {std::vector(2000, zoneOf(0))};
    tiny.presets = {{0, 0, std::vector(2000, fixtures::BankZone{{Instrument, 0}})}};
    testing::internal::CaptureStdout();
    EXPECT_THROW(load(tiny), audio::AudioErr);
    testing::internal::GetCapturedStdout();
}

} // namespace
