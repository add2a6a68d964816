#include "scoreio/formats/gpif/gpxdecoder.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "scoreio/errors.h"
#include "scoreio/formats/xml.h"
#include "utils/log.h"

namespace scoreio {
namespace {

constexpr int MagicSize = 4;
constexpr int SectorSize = 4096;

// A directory entry fills one sector.
constexpr int FileEntryType = 2;
constexpr int EntryTypeSize = 4;
constexpr int EntryNameSize = 127;
constexpr int EntryFileSizeOffset = 140;
constexpr int EntrySectorsOffset = 148;
constexpr std::string_view DocumentName = "score.gpif";

constexpr int WordSizeBits = 4;
constexpr int LiteralCountBits = 2;
constexpr int ByteBits = 8;

int64_t sectorStart(int64_t sector) {
    return MagicSize + sector * SectorSize;
}

// Hands out the chunks of the compressed stream up to its end or its first fault, and returns how many bytes
// they stand for.
int64_t readChunks(utils::ByteArray& file, auto copyBack, auto appendByte) {
    const int64_t end = std::min<int64_t>(file.readInt(), file.getLength() - 1);
    int64_t size = 0;
    try {
        while (file.getPosition() < end) {
            if (file.readBit()) {
                const int wordSize = file.readBits(WordSizeBits);
                const int distance = file.readBitsReversed(wordSize);
                const int length = file.readBitsReversed(wordSize);
                if (distance > size) break;
                copyBack(size - distance, length);
                size += length;
            } else {
                for (int count = file.readBitsReversed(LiteralCountBits); count > 0; --count, ++size)
                    appendByte(static_cast<uint8_t>(file.readBits(ByteBits)));
            }
        }
    } catch (const std::out_of_range&) {
        // Sound files too may end inside a chunk.
        return size;
    }
    return size;
}

// The sectors of a file are listed in its entry, up to the first 0 or the end of the entry's own sector. A
// sector listed twice, or the entry itself, is damage: it would let a few stored sectors stand for any size.
std::vector<int> sectorsOf(utils::ByteArray& image, int64_t entry, int64_t size) {
    std::vector<int> sectors;
    image.setPosition(entry + EntrySectorsOffset);
    const int own = static_cast<int>((entry - MagicSize) / SectorSize);
    while (std::ssize(sectors) * SectorSize < size && image.getPosition() + 4 <= entry + SectorSize) {
        const int sector = image.readInt();
        if (sector == 0) break;
        if (sector == own || std::ranges::find(sectors, sector) != sectors.end()) throw ScoreIOErr::Decode;
        sectors.push_back(sector);
    }
    return sectors;
}

utils::ByteArray readFile(utils::ByteArray& image, int64_t entry) {
    int64_t size = image.readIntAt(entry + EntryFileSizeOffset);
    if (size < 0 || std::cmp_greater(size, MaxDocumentSize)) throw ScoreIOErr::Decode;

    // A file that states more than its sectors hold ends where they end.
    const std::vector<int> sectors = sectorsOf(image, entry, size);
    size = std::min<int64_t>(size, std::ssize(sectors) * SectorSize);
    utils::ByteArray content(size + SectorSize);
    for (const int sector : sectors) image.copyBytesTo(content, sectorStart(sector), SectorSize);
    content.setPosition(size);
    content.writeByte(0);
    content.setPosition(0);
    return content;
}

} // namespace

std::optional<utils::ByteArray> GPXDecoder::decode(utils::ByteArray& file) {
    const auto magic = file.readUTFBytes(MagicSize);
    if (magic == "BCFS") return mount(file);
    if (magic == "BCFZ") {
        auto image = decompress(file);
        return mount(image);
    }
    logger::error << "Failed to decode gpx file header."
                  << "\n";
    throw ScoreIOErr::Decode;
}

utils::ByteArray GPXDecoder::decompress(utils::ByteArray& file) {
    const auto size = decompressedSize(file);
    if (std::cmp_greater(size, MaxDocumentSize)) throw ScoreIOErr::Decode;

    utils::ByteArray image(size);
    readChunks(
        file, [&](int64_t start, int length) { image.copyBytesTo(image, start, length); },
        [&](uint8_t byte) { image.writeByte(byte); });
    image.setPosition(0);
    return image;
}

int64_t GPXDecoder::decompressedSize(utils::ByteArray& file) {
    const auto start = file.getPosition();
    const auto size = readChunks(
        file, [](int64_t, int) {}, [](uint8_t) {});
    file.setPosition(start);
    return size;
}

std::optional<utils::ByteArray> GPXDecoder::mount(utils::ByteArray& image) {
    for (auto entry = sectorStart(1); entry + EntryTypeSize <= image.getLength(); entry += SectorSize) {
        if (image.readIntAt(entry) == FileEntryType && image.readUTFBytes(EntryNameSize) == DocumentName)
            return readFile(image, entry);
    }
    return std::nullopt;
}

} // namespace scoreio
