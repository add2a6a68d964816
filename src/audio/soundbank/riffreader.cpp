/*
 * Walks a RIFF file front to back through a single file handle. Strings, numbers and sample runs
 * all go through readBytes, which turns a short read into zeros. It and skipBytes move pos along
 * with the handle, and getBytesLeft depends on that. SoundBank checks isOpen before its first
 * read.
 */
#include "audio/soundbank/riffreader.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>

namespace audio {

static_assert(std::endian::native == std::endian::little, "Numbers are read as they lie in the file.");

RiffReader::RiffReader(const std::string& path) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    if (error) return;
    size = static_cast<int64_t>(bytes);
    file = utils::openForReading(path);
}

std::string RiffReader::readString(size_t count) {
    std::string text(count, '\0');
    readBytes(std::as_writable_bytes(std::span(text)));
    return text.substr(0, text.find('\0'));
}

void RiffReader::skipBytes(int64_t count) {
    count = std::min(count, getBytesLeft());
    if (count > 0 && std::fseek(file.get(), count, SEEK_CUR) == 0) pos += count;
}

int64_t RiffReader::readListHdr(std::string_view type) {
    if (readString(IdSize) != "LIST") return -1;
    const int64_t listSize = readUInt();
    // The stored size counts the type id as well, so a list of 100 bytes leaves 96 for its
    // sub-chunks.
    return readString(IdSize) == type ? listSize - int64_t{IdSize} : -1;
}

void RiffReader::readBytes(std::span<std::byte> bytes) {
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    std::ranges::fill(bytes.subspan(got), std::byte{0});
    // After a read that failed there is nothing more to be had, which ends every walk over the file.
    pos = got < bytes.size() ? size : pos + static_cast<int64_t>(got);
}

} // namespace audio
