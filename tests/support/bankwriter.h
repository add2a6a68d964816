/*
 * Builds a sound bank in memory and serialises it to the RIFF layout of the format. Bank::add()
 * keeps a sample, an instrument and a preset in step, linked by their list indexes, and toBytes()
 * turns the lists into nested chunks. Records refer to one another by running index, and the end
 * of one entry is where the next begins, so each list closes with a terminal record. The helpers
 * in sf2 work on byte strings, and the sample functions at the end supply ready-made sounds.
 */
#pragma once

// Writes tiny SoundFont 2 banks: `dir.write("bank.sf2", fixtures::sineAndClickBank().toBytes())`.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "audio/soundbank/records.h"

namespace fixtures {

struct BankSample {
    std::vector<int16_t> points;
    // Both count from the first point.
    uint32_t loopStart = 0;
    // Zero means no loop to Bank::add().
    uint32_t loopEnd = 0;
    uint8_t rootKey = 69;
    int8_t pitchCorrection = 0;
    uint32_t sampleRate = 44100;
    audio::SampleType type = audio::SampleType::Mono;
};

// A zone's generators, in the order of the file.
using BankZone = std::vector<audio::SBGenerator>;

struct BankPreset {
    uint16_t bank = 0;
    uint16_t number = 0;
    std::vector<BankZone> zones;
};

namespace sf2 {

inline constexpr size_t NameSize = 20;

// Little-endian, as RIFF requires: bytesOf(258, 2) gives the bytes 2 and 1. Higher bytes that do
// not fit are dropped.
inline std::string bytesOf(size_t value, size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// Fills up with zero bytes, or cuts text that is too long, so that fixed-size records keep their
// size.
inline std::string padded(std::string text, size_t size) {
    text.resize(size);
    return text;
}

// The size leaves out the 8 bytes of id and size. No pad byte is added, so the body must already
// have an even length.
inline std::string chunk(const std::string& id, const std::string& body) {
    return id + bytesOf(body.size(), 4) + body;
}

// Presets and instruments lay out their zones alike.
struct ZoneLists {
    std::string bags;
    std::string generators;

    // A bag record is 4 bytes long. Read this before add(), as it is the index that the first zone
    // to be added will get.
    std::string nextBagIndex() const { return bytesOf(bags.size() / 4, 2); }

    void add(const std::vector<BankZone>& zones) {
        for (const BankZone& zone : zones) {
            // A zone stores only where its generators start; they end where the next zone's start.
            // The modulator index stays 0 because the zones have no modulators.
            bags += bytesOf(generators.size() / 4, 2) + bytesOf(0, 2);
            for (const auto& [oper, amount] : zone) {
                generators +=
                    bytesOf(static_cast<size_t>(oper), 2) + bytesOf(static_cast<uint16_t>(amount), 2);
            }
        }
    }

    std::string finish(const std::string& prefix) {
        // The terminal zone closes the last real one, so call this once, after all zones are in.
        // The modulator list is nothing but its 10-byte terminal record.
        add({BankZone(1)});
        return chunk(prefix + "bag", bags) + chunk(prefix + "mod", padded("", 10)) +
               chunk(prefix + "gen", generators);
    }
};

inline std::string presetChunks(const std::vector<BankPreset>& presets) {
    ZoneLists lists;
    std::string headers;
    const auto addHeader = [&](const std::string& name, const BankPreset& preset) {
        // The number goes before the bank, and the 12 zero bytes complete the 38-byte record.
        headers += padded(name, NameSize) + bytesOf(preset.number, 2) + bytesOf(preset.bank, 2) +
                   lists.nextBagIndex() + padded("", 12);
        lists.add(preset.zones);
    };
    for (const BankPreset& preset : presets) addHeader("Preset", preset);
    // Without zones of its own, the end record gets the index just past the last real zone.
    addHeader("EOP", {});
    return chunk("phdr", headers) + lists.finish("p");
}

inline std::string instrumentChunks(const std::vector<std::vector<BankZone>>& instruments) {
    ZoneLists lists;
    std::string headers;
    for (const auto& zones : instruments) {
        headers += padded("Instrument", NameSize) + lists.nextBagIndex();
        lists.add(zones);
    }
    // Has to come before finish(), which adds the terminal zone that this index points to.
    headers += padded("EOI", NameSize) + lists.nextBagIndex();
    return chunk("inst", headers) + lists.finish("i");
}

inline std::string sampleHeader(const std::string& name, const BankSample& sample, size_t start) {
    // Start, end and loop are absolute positions in the shared sample data, counted in points and
    // not in bytes.
    return padded(name, NameSize) + bytesOf(start, 4) + bytesOf(start + sample.points.size(), 4) +
           bytesOf(start + sample.loopStart, 4) + bytesOf(start + sample.loopEnd, 4) +
           bytesOf(sample.sampleRate, 4) + bytesOf(sample.rootKey, 1) +
           bytesOf(static_cast<uint8_t>(sample.pitchCorrection), 1) + bytesOf(0, 2) +
           bytesOf(static_cast<size_t>(sample.type), 2);
}

} // namespace sf2

struct Bank {
    std::string name = "Tiny";
    std::vector<BankSample> samples;
    std::vector<std::vector<BankZone>> instruments;
    std::vector<BankPreset> presets;

    // Adds a preset that plays one sample on every key, looped if the sample has a loop.
    Bank& add(uint16_t bank, uint16_t preset, const BankSample& sample, BankZone generators = {}) {
        if (sample.loopEnd > 0) generators.push_back({audio::Generator::SampleModes, 1});
        // The format wants the sample to be the last generator of its zone, so the caller's
        // generators and the loop mode go first. The sizes are read before the lists grow and so
        // equal the new entries' indexes.
        generators.push_back({audio::Generator::Sample, static_cast<int16_t>(samples.size())});
        presets.push_back(
            {bank,
             preset,
             {BankZone{{audio::Generator::Instrument, static_cast<int16_t>(instruments.size())}}}});
        instruments.push_back({generators});
        samples.push_back(sample);
        return *this;
    }

    std::string toBytes() const {
        using namespace sf2;
        std::string data;
        std::string headers;
        for (const BankSample& sample : samples) {
            // A point takes 2 bytes, so half the size of the data so far is where this sample
            // starts.
            headers += sampleHeader("Sample", sample, data.size() / 2);
            for (const int16_t point : sample.points) data += bytesOf(static_cast<uint16_t>(point), 2);
        }
        headers += sampleHeader("EOS", {}, 0);

        const std::string version = bytesOf(2, 2) + bytesOf(1, 2);
        // Leaves at least one terminating zero and an even length: the four letters of "Tiny" take
        // 6 bytes.
        const std::string info =
            chunk("ifil", version) + chunk("INAM", padded(name, (name.size() / 2 + 1) * 2));
        // The order of these chunks is fixed by the format.
        const std::string records =
            presetChunks(presets) + instrumentChunks(instruments) + chunk("shdr", headers);
        return chunk("RIFF", "sfbk" + chunk("LIST", "INFO" + info) +
                                 chunk("LIST", "sdta" + chunk("smpl", data)) +
                                 chunk("LIST", "pdta" + records));
    }
};

// The amount of a key or velocity range.
constexpr int16_t range(int low, int high) {
    // The low bound goes in the low byte: range(60, 72) is 60 + 72 * 256 = 18492.
    return static_cast<int16_t>(low | high << 8);
}

// A looped sine at half of full scale, which sounds at 440 Hz on key 69.
inline BankSample sineSample() {
    constexpr uint32_t Period = 100;
    // At 44000 points a second a period of 100 gives 440 Hz. The loop is the middle one of three
    // periods, so the wave runs on unbroken at both of its ends.
    BankSample sample{.points = {}, .loopStart = Period, .loopEnd = 2 * Period, .sampleRate = 440 * Period};
    for (uint32_t i = 0; i < 3 * Period; ++i) {
        sample.points.push_back(
            static_cast<int16_t>(std::lround(16384 * std::sin(2 * std::numbers::pi * i / Period))));
    }
    return sample;
}

// A looped constant, which lays a note's volume envelope bare.
inline BankSample steadySample(int16_t level = 32767) {
    return {.points = std::vector(64, level), .loopStart = 8, .loopEnd = 56};
}

// Ten milliseconds at full scale, without a loop.
inline BankSample clickSample() {
    return {.points = std::vector<int16_t>(441, 32767)};
}

// The sine as preset 0 of bank 0, and the click, alike on every key, as the percussion kit.
inline Bank sineAndClickBank() {
    return Bank().add(0, 0, sineSample()).add(128, 0, clickSample(), {{audio::Generator::ScaleTuning, 0}});
}

} // namespace fixtures
