#pragma once

// The plainest Guitar Pro 6 and 7 files around a GPIF document.

#include <cstdint>
#include <string>
#include <string_view>

#include <zlib.h>

namespace fixtures {

template <class... Numbers>
std::string littleEndian(Numbers... numbers) {
    std::string bytes;
    (bytes.append(reinterpret_cast<const char*>(&numbers), sizeof numbers), ...);
    return bytes;
}

// An uncompressed container whose first sector lists the document. That list ends at 4 MB.
inline std::string gp6File(std::string_view document) {
    constexpr uint32_t Sector = 4096;
    constexpr size_t SizeOffset = 140;
    constexpr uint32_t FileEntry = 2;
    const auto size = static_cast<uint32_t>(document.size());
    const uint32_t sectorCount = size / Sector + 1;

    std::string entry = littleEndian(FileEntry) + "score.gpif";
    entry.resize(SizeOffset);
    entry += littleEndian(size, 0);
    for (uint32_t sector = 0; sector < sectorCount; ++sector) entry += littleEndian(2 + sector);
    entry.resize(Sector);
    return "BCFS" + std::string(Sector, '\0') + entry + std::string(document) +
           std::string(sectorCount * Sector - size, '\0');
}

// A zip archive that stores the document as it is.
inline std::string gp7File(std::string_view document) {
    const std::string name = "Content/score.gpif";
    const auto size = static_cast<uint32_t>(document.size());
    const auto checksum =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(document.data()), size));
    const auto header =
        std::string(10, '\0') + littleEndian(checksum, size, size, static_cast<uint32_t>(name.size()));

    const auto entry = "PK\3\4" + header + name + std::string(document);
    const auto directory = "PK\1\2" + littleEndian(uint16_t{}) + header + std::string(14, '\0') + name;
    return entry + directory + "PK\5\6" +
           littleEndian(0, uint16_t{1}, uint16_t{1}, static_cast<uint32_t>(directory.size()),
                        static_cast<uint32_t>(entry.size()), uint16_t{});
}

} // namespace fixtures
