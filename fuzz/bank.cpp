// Loads any bytes as a bank and plays a few notes from it. The notes are drawn from the input's last
// bytes, which a bank ignores.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <iostream>

#include <fuzzer/FuzzedDataProvider.h>

#include "audio/errors.h"
#include "audio/soundbank/soundbank.h"
#include "audio/soundbank/soundbanksample.h"
#include "support/bankwriter.h"
#include "support/tempdir.h"
#include "utils/log.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr int Notes = 4;
constexpr int Blocks = 3;
constexpr size_t BlockFrames = 700;
constexpr size_t NoteBytes = 256;

// Has global zones, ranges, a loop and a stereo kit, so that mutations start near all of them.
std::string seed() {
    using enum audio::Generator;
    fixtures::Bank bank;
    bank.samples = {fixtures::steadySample(), fixtures::steadySample()};
    bank.samples[1].type = audio::SampleType::Left;
    bank.instruments = {{{{VolEnvAttack, -8000}, {VolEnvDecay, -5000}, {VolEnvSustain, 900}},
                         {{KeyRange, fixtures::range(0, 60)}, {SampleModes, 1}, {Sample, 0}},
                         {{VelocityRange, fixtures::range(9, 99)}, {OverridingRootKey, 50}, {Sample, 1}}}};
    bank.presets = {{0, 0, {{{CoarseTune, 1}}, {{ScaleTuning, 5}, {Instrument, 0}}}},
                    {128, 0, {{{Instrument, 0}}}}};
    return bank.toBytes() + std::string(NoteBytes, 'P');
}

// Mostly a plausible number, now and then any at all.
double number(FuzzedDataProvider& input, double low, double high) {
    if (input.ConsumeIntegral<uint8_t>() != 0xff) return input.ConsumeFloatingPointInRange<float>(low, high);
    return std::bit_cast<float>(input.ConsumeIntegral<uint32_t>());
}

scoreio::Event drawEvent(FuzzedDataProvider& input) {
    scoreio::Event event;
    event.midiBank = input.ConsumeIntegral<uint8_t>();
    event.midiPreset = input.ConsumeIntegral<int8_t>();
    event.key = input.ConsumeIntegral<int16_t>();
    event.velocity = input.ConsumeIntegral<int8_t>();
    for (const char* effect : {"volumeIn", "palmMute", "dead", "vibrato"}) {
        if (input.ConsumeBool()) event.effects.push_back({effect});
    }
    event.pitchAlt.resize(input.ConsumeIntegralInRange(0, 4));
    for (auto& point : event.pitchAlt) {
        point = {static_cast<float>(number(input, 0, 1)), static_cast<float>(number(input, -24, 24))};
    }
    return event;
}

void play(const audio::SoundBank& bank, FuzzedDataProvider& input) {
    // A note refers to its event, which has to outlive it.
    const scoreio::Event event = drawEvent(input);
    audio::SoundBankSample note{
        event, number(input, 0, 0.02), number(input, -0.1, 1), 1, input.ConsumeIntegral<int8_t>(), 0, 44100};
    bank.initSample(note);
    note.seek(input.ConsumeIntegral<uint16_t>());
    for (int block = 0; block < Blocks; ++block) {
        std::array<float, BlockFrames> left{};
        std::array<float, BlockFrames> right{};
        note.processSamples(left, right);
        // Whatever the bank holds, one note never goes beyond full scale.
        const auto inRange = [](float frame) { return std::abs(frame) <= 1.001F; };
        if (!std::ranges::all_of(left, inRange) || !std::ranges::all_of(right, inRange)) std::abort();
    }
}

} // namespace

// Random bytes would take hours to spell a bank, so an input too short to be one is swapped for the seed.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned /*random*/) {
    static const std::string start = seed();
    if (size >= NoteBytes || maxSize < start.size()) return LLVMFuzzerMutate(data, size, maxSize);
    std::ranges::copy(start, data);
    return start.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fixtures::TempDir dir;
    logger::init("", -1);
    std::cout.setstate(std::ios::failbit);
    try {
        const audio::SoundBank bank(dir.write("bank.sf2", {reinterpret_cast<const char*>(data), size}));
        FuzzedDataProvider input(data, size);
        for (int note = 0; note < Notes; ++note) play(bank, input);
    } catch (audio::AudioErr) {
    }
    return 0;
}
