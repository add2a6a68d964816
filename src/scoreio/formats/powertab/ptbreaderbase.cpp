/*
 * Decodes the counted texts, array headers and version mark of a Power Tab file from the single
 * cursor in data. Each call has to consume its whole field, including what it discards, or the
 * next read starts in the wrong place. readStringByte() only works out a length and leaves the
 * decoding to readString(), while readHeaderItems() leaves the cursor at the first object's data
 * for readArray().
 */
#include "scoreio/formats/powertab/ptbreaderbase.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include <utf8cpp/utf8.h>

#include "utils/textutils.h"

namespace scoreio {
namespace {

constexpr int MarkerSize = 4;
constexpr int MaxTextLength = 63999;
constexpr int LongTextMark = 0xFF;
constexpr int NewClassTag = 0xFFFF;
constexpr int KnownSchema = 1;

// Windows-1252 is Latin-1 but for these 32 codes. The five that it leaves open stand for themselves.
constexpr size_t FirstWindowsCode = 0x80;
constexpr char16_t WindowsCodes[] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::string fromWindows1252(const std::string& bytes) {
    std::string text;
    for (const uint8_t code : bytes) {
        const bool differs = code >= FirstWindowsCode && code < FirstWindowsCode + std::size(WindowsCodes);
        // Byte 0x93 takes entry 19, U+201C, while 0xE9 lies outside the table and becomes U+00E9
        // unchanged.
        utf8::append(differs ? WindowsCodes[code - FirstWindowsCode] : code, std::back_inserter(text));
    }
    return text;
}

// readShort() is signed: without the cast a length above 32767 would turn negative and the tag
// 0xFFFF would never match.
int readUShort(utils::ByteArray& data) {
    return static_cast<uint16_t>(data.readShort());
}

} // namespace

void PTBReaderBase::read(const std::string& path, Score& target, ScoreReadMode readMode,
                         utils::Worker* worker) {
    ReaderBase::read(path, target, readMode, worker);
    const auto marker = readString(MarkerSize);
    versionString = marker + "-" + std::to_string(data->readShort());
}

void PTBReaderBase::postProcessScore() {
    if (score->tracks.empty()) return;
    postProcessBeats();
    ReaderBase::postProcessScore();
}

std::string PTBReaderBase::readStringByte() {
    const int length = data->readUByte();
    return readString(length == LongTextMark ? readUShort(*data) : length);
}

std::string PTBReaderBase::readString(int length) {
    // A length of 65535 keeps 63999 bytes and skips the other 1536, so the cursor still ends up
    // behind the whole text.
    const int kept = std::min(length, MaxTextLength);
    const auto bytes = data->readUTFBytes(kept);
    data->skip(length - kept);
    return utils::isUTF8(bytes) ? bytes : fromWindows1252(bytes);
}

int PTBReaderBase::readHeaderItems() {
    const int count = data->readShort();
    // An empty array has no tag to read. Otherwise the first object's tag is consumed here, which
    // is why readArray() skips one only from the second object on.
    if (count == 0 || readUShort(*data) != NewClassTag) return count;
    if (readUShort(*data) != KnownSchema) return -1;
    data->skip(readUShort(*data)); // The class name.
    return count;
}

std::string PTBReaderBase::getGuitarInId(int section, int staff, int position) {
    return std::to_string(section) + "|" + std::to_string(staff) + "|" + std::to_string(position);
}

} // namespace scoreio
