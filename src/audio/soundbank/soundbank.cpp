// Reads the lists of a bank from its file.
#include "audio/soundbank/soundbank.h"

#include <algorithm>
#include <array>

#include "audio/errors.h"
#include "audio/soundbank/riffreader.h"
#include "utils/log.h"

namespace audio {
namespace {

constexpr int64_t ChunkHeaderSize = 8;
constexpr size_t NameSize = 20;
constexpr uint32_t PresetHeaderSize = 38;
constexpr int64_t PresetHeaderUnusedSize = 12;
constexpr uint32_t BagSize = 4;
constexpr uint32_t GeneratorSize = 4;
constexpr uint32_t InstrumentSize = 22;
constexpr uint32_t SampleHeaderSize = 46;
// Records refer to one another by 16-bit indexes, so any beyond this many could never be reached.
constexpr uint32_t MaxRecords = 65536;

// Maps 32767 to exactly 1. The lowest 16-bit value, -32768, lands a hair below -1.
constexpr float FullScale = 32767;
constexpr int LastGMPreset = 127;

[[noreturn]] void fail(const char* reason) {
    logger::error << reason << "\n";
    throw AudioErr::SoundBank;
}

// Calls `readChunk(id, size)` for each sub-chunk of the list that follows, and skips what that leaves
// unread. No size reaches it that the file cannot back, which bounds the memory a damaged bank takes.
template <typename ReadChunk>
bool readList(RiffReader& file, std::string_view type, ReadChunk readChunk) {
    const int64_t listSize = file.readListHdr(type);
    if (listSize < 0) return false;

    // A list that claims 1000 bytes when the file has 600 left ends after those 600, so a size
    // that is too large cannot carry the walk past the file.
    const int64_t end = file.getPos() + std::min(listSize, file.getBytesLeft());
    while (end - file.getPos() >= ChunkHeaderSize) {
        const std::string id = file.readString(RiffReader::IdSize);
        const uint32_t size = file.readUInt();
        // Worked out in 64 bits, because a 32-bit size near its maximum would wrap and slip under
        // the check against the end.
        const int64_t next = file.getPos() + size;
        if (next > end) return false;
        readChunk(id, size);
        // A callback that read its whole chunk leaves 0 to skip. After a failed read the position
        // is already at the end of the file, and skipBytes ignores the negative count.
        file.skipBytes(next - file.getPos());
    }
    file.skipBytes(end - file.getPos());
    return true;
}

// Converts through a small fixed buffer, so the 16-bit data is never held whole beside the floats.
// An odd last byte is not read here; readList skips it.
std::vector<float> readSampleData(RiffReader& file, uint32_t size) {
    const size_t count = size / sizeof(int16_t);
    std::vector<float> data;
    data.reserve(count);
    std::array<int16_t, 8192> buffer{};
    while (data.size() < count) {
        const auto points = std::span(buffer).first(std::min(buffer.size(), count - data.size()));
        file.readShorts(points);
        for (const int16_t point : points) data.push_back(static_cast<float>(point) / FullScale);
    }
    return data;
}

// Rounds down, so a chunk of 80 bytes holds two preset headers of 38 and the 4 bytes over are left
// to readList.
uint32_t recordCount(uint32_t size, uint32_t recordSize) {
    return std::min(size / recordSize, MaxRecords);
}

// A preset record says only where its zones start. The next record's bag index ends them: starts
// of 0, 3 and 7 give the ranges 0 to 3 and 3 to 7. The last record therefore closes the preset
// before it and is never stored itself.
std::map<int, SBBank> readPresets(RiffReader& file, uint32_t size) {
    std::map<int, SBBank> banks;
    // Stays valid while more banks and presets are added, because a std::map does not move its
    // elements.
    SBPreset* open = nullptr;
    for (uint32_t left = recordCount(size, PresetHeaderSize); left > 0; --left) {
        std::string name = file.readString(NameSize);
        const uint16_t preset = file.readUShort();
        const uint16_t bank = file.readUShort();
        const uint16_t bag = file.readUShort();
        file.skipBytes(PresetHeaderUnusedSize);

        if (open) open->bagEnd = bag;
        open = nullptr;
        // Not every editor names the terminal record, and it must not take the place of preset 0.
        if (name == "EOP" || left == 1) continue;
        // A later record with the same bank and preset number replaces the earlier one whole.
        open = &banks[bank].presets[preset];
        *open = {.name = std::move(name), .bagStart = bag, .bagEnd = 0, .zones = {}};
    }
    return banks;
}

// Keeps the terminal record, unlike readPresets. In SoundFont a zone's generators end where those
// of the next zone begin, so the last real zone needs a record after it.
template <typename Zone>
std::vector<Zone> readZones(RiffReader& file, uint32_t size) {
    std::vector<Zone> zones(recordCount(size, BagSize));
    for (Zone& zone : zones) {
        zone.genIndex = file.readUShort();
        // The index of the zone's modulators, which the engine does not use.
        file.readUShort();
    }
    return zones;
}

std::vector<SBGenerator> readGenerators(RiffReader& file, uint32_t size) {
    std::vector<SBGenerator> generators(recordCount(size, GeneratorSize));
    for (SBGenerator& generator : generators) {
        generator.oper = static_cast<Generator>(file.readUShort());
        generator.amount = file.readShort();
    }
    return generators;
}

// Closes each instrument with the bag index of the next record, as readPresets does, but drops a
// record only for its name, not for being last.
std::vector<SBInstrument> readInstruments(RiffReader& file, uint32_t size) {
    std::vector<SBInstrument> instruments;
    // A flag rather than a pointer, since push_back may move the instruments already stored.
    bool open = false;
    for (uint32_t left = recordCount(size, InstrumentSize); left > 0; --left) {
        std::string name = file.readString(NameSize);
        const uint16_t bag = file.readUShort();
        if (open) instruments.back().bagEnd = bag;
        open = name != "EOI";
        if (open) instruments.push_back({.name = std::move(name), .bagStart = bag});
    }
    return instruments;
}

std::vector<SBSampleHeader> readSampleHeaders(RiffReader& file, uint32_t size) {
    std::vector<SBSampleHeader> headers;
    for (uint32_t left = recordCount(size, SampleHeaderSize); left > 0; --left) {
        SBSampleHeader header;
        header.name = file.readString(NameSize);
        header.start = file.readUInt();
        header.end = file.readUInt();
        // The file counts loop points from the start of all sample data. Here they become relative
        // to the sample: a start of 1000 and a loop start of 1200 give 200. The header's own start
        // and end stay absolute.
        header.loopStart = file.readUInt() - header.start;
        header.loopEnd = file.readUInt() - header.start;
        header.sampleRate = file.readUInt();
        header.originalPitch = file.readUByte();
        header.pitchCorrection = file.readByte();
        header.sampleLink = file.readUShort();
        header.sampleType = static_cast<SampleType>(file.readUShort());
        if (header.name != "EOS") headers.push_back(std::move(header));
    }
    return headers;
}

} // namespace

// The reader cannot go back, so the three lists must be read in the order they have in the file.
// resolveZones comes last because it needs the record tables filled. Any failure throws, so no
// half-read bank is ever handed out.
SoundBank::SoundBank(const std::string& path) {
    RiffReader file(path);
    if (!file.isOpen()) fail("Failed to open sound bank file.");
    if (file.readString(RiffReader::IdSize) != "RIFF") fail("Failed parse sound bank file. (RIFF)");
    // The size stated for the whole file is passed over, since the reader goes by the real file
    // size.
    file.skipBytes(sizeof(uint32_t));
    if (file.readString(RiffReader::IdSize) != "sfbk") fail("Failed parse sound bank file. (sfbk)");
    if (!readInfoList(file)) fail("Failed to parse sound bank file. (INFO)");
    if (!readSDataList(file)) fail("Failed to parse sound bank file. (sdata)");
    if (!readPDataList(file) || !resolveZones()) fail("Failed to parse sound bank file. (pdta)");
}

bool SoundBank::isGMBank() const {
    const auto melodic = banks.find(0);
    // Looks only at the highest preset number in bank 0. The map is sorted, so that is its last
    // key, and readPresets creates a bank only together with a preset.
    return melodic != banks.end() && melodic->second.presets.rbegin()->first >= LastGMPreset &&
           banks.contains(PercussionBank);
}

bool SoundBank::readInfoList(RiffReader& file) {
    return readList(file, "INFO", [&](const std::string& id, uint32_t size) {
        if (id == "INAM") name = file.readString(size);
    });
}

bool SoundBank::readSDataList(RiffReader& file) {
    return readList(file, "sdta", [&](const std::string& id, uint32_t size) {
        if (id == "smpl") sampleData = readSampleData(file, size);
    });
}

bool SoundBank::readPDataList(RiffReader& file) {
    // Each chunk fills a table of its own and records refer to others by index, so the chunks may
    // come in any order. Ids not named here, such as those of the modulators, are skipped by
    // readList.
    return readList(file, "pdta", [&](const std::string& id, uint32_t size) {
        if (id == "phdr") banks = readPresets(file, size);
        if (id == "pbag") presetZones = readZones<SBPresetZone>(file, size);
        if (id == "pgen") presetGenerators = readGenerators(file, size);
        if (id == "inst") instruments = readInstruments(file, size);
        if (id == "ibag") instrumentZones = readZones<SBInstrumentZone>(file, size);
        if (id == "igen") instrumentGenerators = readGenerators(file, size);
        if (id == "shdr") sampleHeaders = readSampleHeaders(file, size);
    });
}

} // namespace audio
