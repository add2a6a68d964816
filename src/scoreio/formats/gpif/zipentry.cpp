#include "scoreio/formats/gpif/zipentry.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <minizip/unzip.h>

#include "scoreio/formats/checks.h"
#include "utils/bytearray.h"
#include "utils/files.h"

namespace scoreio::gpif {
namespace {

constexpr int CaseSensitive = 1;

// A directory record is a fixed part, the name and the extra blocks. The unpacked size, the packed size and
// the offset may each be marked as wide; those that are follow in this order in the Zip64 block.
constexpr size_t FixedRecordSize = 46;
constexpr int WidenableFields[] = {24, 20, 42};
constexpr uint32_t Wide = 0xFFFF'FFFF;
constexpr int Zip64Block = 1;

// Bytes that minizip is shown in place of the file's own, by position.
using Overlay = std::map<int64_t, uint8_t>;

struct ArchiveCloser {
    void operator()(unzFile archive) const { unzClose(archive); }
};

void check(int status) {
    requireReadable(status == UNZ_OK);
}

uLong readOverlaid(voidpf overlay, voidpf stream, void* buffer, uLong size) {
    auto* file = static_cast<std::FILE*>(stream);
    const int64_t start = ftello(file);
    const size_t count = std::fread(buffer, 1, size, file);
    for (const auto& [position, byte] : *static_cast<const Overlay*>(overlay)) {
        if (position >= start && std::cmp_less(position - start, count))
            static_cast<uint8_t*>(buffer)[position - start] = byte;
    }
    return count;
}

unz_file_info64 currentEntry(unzFile archive) {
    unz_file_info64 entry{};
    check(unzGetCurrentFileInfo64(archive, &entry, nullptr, 0, nullptr, 0, nullptr, 0));
    return entry;
}

utils::ByteArray readRange(const std::string& path, int64_t start, size_t size) {
    const auto file = utils::openForReading(path);
    std::vector<uint8_t> bytes(size);
    requireReadable(file && fseeko(file.get(), start, SEEK_SET) == 0 &&
                    std::fread(bytes.data(), 1, size, file.get()) == size);
    return utils::ByteArray(std::move(bytes));
}

// Some writers use the wide fields for files of any size, and minizip 1.1 overlooks them on a 64-bit system.
// The overlay puts their values into the ordinary fields.
Overlay narrowFields(const std::string& path, int64_t recordStart, const unz_file_info64& entry) {
    const size_t extraStart = FixedRecordSize + entry.size_filename;
    auto record = readRange(path, recordStart, extraStart + entry.size_file_extra);
    std::vector<int> wideFields;
    for (const int field : WidenableFields)
        if (record.readUIntAt(field) == Wide) wideFields.push_back(field);
    if (wideFields.empty()) return {};

    record.setPosition(static_cast<int64_t>(extraStart));
    while (record.readShort() != Zip64Block) record.skip(static_cast<uint16_t>(record.readShort()));
    record.readShort(); // The length of the block.

    Overlay overlay;
    for (const int field : wideFields) {
        for (int byte = 0; byte < int{sizeof(Wide)}; ++byte)
            overlay[recordStart + field + byte] = record.readUByte();
        requireReadable(record.readUInt() == 0);
    }
    return overlay;
}

} // namespace

std::string readZipEntry(const std::string& path, const char* name, size_t maxSize) {
    Overlay overlay;
    zlib_filefunc64_def access{};
    fill_fopen64_filefunc(&access);
    access.zread_file = readOverlaid;
    access.opaque = &overlay;

    const std::unique_ptr<void, ArchiveCloser> archive(unzOpen2_64(path.c_str(), &access));
    requireReadable(archive != nullptr);
    check(unzLocateFile(archive.get(), name, CaseSensitive));
    const auto recordStart = unzGetOffset64(archive.get());
    overlay = narrowFields(path, static_cast<int64_t>(recordStart), currentEntry(archive.get()));
    // This has the record read again.
    check(unzSetOffset64(archive.get(), recordStart));

    const auto size = currentEntry(archive.get()).uncompressed_size;
    requireReadable(size <= maxSize);
    std::string content(size, '\0');
    check(unzOpenCurrentFile(archive.get()));
    requireReadable(unzReadCurrentFile(archive.get(), content.data(), content.size()) == std::ssize(content));
    // Closing the entry compares its checksum.
    check(unzCloseCurrentFile(archive.get()));
    return content;
}

} // namespace scoreio::gpif
