#include "xaudio/unusedmetadata.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace xaudio {

namespace {

// Real files have a few dozen frames or chunks; the patches, the chunks looked through, and the frames looked
// through for the one that matters stop here.
constexpr int MostPatches = 4096;
constexpr int MostFramesSeen = 4096;
constexpr int MostChunks = 1 << 20;

// What a patch renames a chunk to: an ID that FFmpeg skips by its size.
constexpr std::string_view PassedOver = "JUNK";
constexpr std::string_view PassedOverCAF = "free";

// Reads the part of the file in windows, since the frames and chunks looked through may be many and small.
class Reader {
public:
    Reader(std::FILE* file, int64_t begin, int64_t end) : file(file), begin(begin), end(end) {}

    // The bytes from the offset on, or none when the part read ends before them.
    template <size_t Size>
    std::optional<std::array<uint8_t, Size>> read(int64_t offset) {
        std::array<uint8_t, Size> bytes{};
        if (!readInto(offset, bytes)) return std::nullopt;
        return bytes;
    }

    bool readInto(int64_t offset, std::span<uint8_t> bytes) {
        if (offset < 0 || offset > size() - std::ssize(bytes)) return false;
        const bool isInWindow =
            offset >= windowStart && offset + std::ssize(bytes) <= windowStart + std::ssize(window);
        if (!isInWindow) {
            window.resize(std::max(WindowSize, bytes.size()));
            windowStart = offset;
            const size_t count = fseeko(file, begin + offset, SEEK_SET) == 0
                                     ? std::fread(window.data(), 1, window.size(), file)
                                     : 0;
            window.resize(count);
            if (std::cmp_less(count, bytes.size())) return false;
        }
        std::copy_n(window.begin() + (offset - windowStart), bytes.size(), bytes.begin());
        return true;
    }

    int64_t size() const { return end - begin; }

private:
    static constexpr size_t WindowSize = 65536;

    std::FILE* file;
    int64_t begin;
    int64_t end;
    std::vector<uint8_t> window;
    int64_t windowStart = 0;
};

bool startsWith(std::span<const uint8_t> bytes, std::string_view text) {
    return bytes.size() >= text.size() && std::ranges::equal(bytes.first(text.size()), text);
}

template <class Bytes>
uint64_t numberOf(const Bytes& bytes, bool isBigEndian) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        value = value << 8 | bytes[isBigEndian ? i : bytes.size() - 1 - i];
    return value;
}

// ID3v2 sizes keep the top bit of each byte clear.
uint32_t synchsafe(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (const uint8_t byte : bytes) value = value << 7 | (byte & 0x7f);
    return value;
}

// The chunks of a RIFF, AIFF or CAF file, one after the other, each with its ID and its size first.
struct ChunkFile {
    int64_t firstChunk;
    bool isBigEndian;
    bool hasWideSizes;
    bool isPadded;
    std::string_view passedOver;
    std::span<const std::string_view> hidden;
};

// Chunks of names, comments, markers and embedded tags.
constexpr std::array<std::string_view, 7> HiddenRIFF{"LIST", "list", "cue ", "bext", "id3 ", "ID3 ", "iXML"};
constexpr std::array<std::string_view, 8> HiddenAIFF{"NAME", "AUTH", "(c) ", "ANNO",
                                                     "COMT", "MARK", "ID3 ", "id3 "};
constexpr std::array<std::string_view, 1> HiddenCAF{"info"};
constexpr ChunkFile RIFF{12, false, false, true, PassedOver, HiddenRIFF};
constexpr ChunkFile AIFF{12, true, false, true, PassedOver, HiddenAIFF};
constexpr ChunkFile CAF{8, true, true, false, PassedOverCAF, HiddenCAF};

// The bytes of a chunk's ID and size.
std::vector<uint8_t> chunkHeader(const ChunkFile& layout, uint64_t size) {
    std::vector<uint8_t> header(layout.passedOver.begin(), layout.passedOver.end());
    const int sizeBytes = layout.hasWideSizes ? 8 : 4;
    for (int i = 0; i < sizeBytes; ++i) {
        const int shift = 8 * (layout.isBigEndian ? sizeBytes - 1 - i : i);
        header.push_back(static_cast<uint8_t>(size >> shift));
    }
    return header;
}

// Chunks to hide that follow one another are shown as one, so that many of them take one patch.
void hideChunks(Reader& reader, const ChunkFile& layout, std::vector<BytePatch>& patches) {
    const int headerSize = layout.hasWideSizes ? 12 : 8;
    // RF64 states the size of its sound in a chunk of its own.
    std::optional<uint64_t> soundSize;
    std::optional<int64_t> runStart;
    int64_t offset = layout.firstChunk;
    for (int chunks = 0; std::ssize(patches) < MostPatches && chunks < MostChunks; ++chunks) {
        const auto header = reader.read<12>(offset);
        if (!header) break;
        const auto id = std::span(*header).first(4);
        const std::string_view name(reinterpret_cast<const char*>(id.data()), id.size());
        uint64_t size = layout.hasWideSizes ? numberOf(std::span(*header).subspan(4, 8), true)
                                            : numberOf(std::span(*header).subspan(4, 4), layout.isBigEndian);
        if (name == "ds64") {
            const auto sizes = reader.read<16>(offset + headerSize);
            if (sizes) soundSize = numberOf(std::span(*sizes).subspan(8, 8), false);
        } else if (name == "data" && size == 0xFFFFFFFF && soundSize) {
            size = *soundSize;
        }
        // A chunk that runs to the end, or past it, is the last.
        const uint64_t rest = static_cast<uint64_t>(reader.size() - offset - headerSize);
        const bool isLast = size >= rest;
        const int64_t next = offset + headerSize + static_cast<int64_t>(std::min(size, rest)) +
                             (layout.isPadded && !isLast ? static_cast<int64_t>(size % 2) : 0);

        const uint64_t largestSize = layout.hasWideSizes ? std::numeric_limits<int64_t>::max() : 0xFFFFFFFF;
        if (std::ranges::find(layout.hidden, name) == layout.hidden.end()) {
            runStart.reset();
        } else {
            if (!runStart || static_cast<uint64_t>(next - *runStart - headerSize) > largestSize) {
                runStart = offset;
                patches.push_back({offset, {}});
            }
            patches.back().bytes = chunkHeader(layout, static_cast<uint64_t>(next - *runStart - headerSize));
        }
        if (isLast) break;
        offset = next;
    }
}

constexpr int64_t TagHeaderSize = 10;
constexpr uint8_t HasExtendedHeader = 0x40;
constexpr uint8_t HasFooter = 0x10;
constexpr size_t LongestKeptFrame = 4096;
constexpr size_t MostKeptFrames = 4;

bool isComment(std::string_view id) {
    return id == "COMM" || id == "COM";
}

// Comments and texts of the user's, which FFmpeg files under their descriptions.
bool isDescribed(std::string_view id) {
    return isComment(id) || id == "TXXX" || id == "TXX";
}

// Whether the body of such a frame tells the encoder's delay and padding.
bool isDelayTag(std::string_view id, std::span<const uint8_t> body) {
    const auto description = body.subspan(std::min(body.size(), size_t{isComment(id) ? 4u : 1u}));
    constexpr std::string_view Name = "iTunSMPB";
    std::array<uint8_t, 2 * Name.size()> utf16BE{};
    std::array<uint8_t, 2 * Name.size()> utf16LE{};
    for (size_t i = 0; i < Name.size(); ++i) {
        utf16BE[2 * i + 1] = utf16LE[2 * i] = static_cast<uint8_t>(Name[i]);
    }
    const auto startsWithBytes = [&](std::span<const uint8_t> bytes, size_t skip) {
        return description.size() >= skip + bytes.size() &&
               std::ranges::equal(description.subspan(skip, bytes.size()), bytes);
    };
    return startsWith(description, Name) || startsWithBytes(utf16BE, 0) || startsWithBytes(utf16BE, 2) ||
           startsWithBytes(utf16LE, 2);
}

// Rewrites the frames of the ID3v2 tag at the offset as the frames that matter, then a frame of padding,
// which FFmpeg stops at. Answers where the tag ends, or none when no tag begins there.
std::optional<int64_t> hideTagFrames(Reader& reader, int64_t offset, std::vector<BytePatch>& patches) {
    const auto header = reader.read<TagHeaderSize>(offset);
    if (!header || !startsWith(*header, "ID3") || (*header)[3] < 2 || (*header)[3] > 4 ||
        std::ranges::any_of(std::span(*header).subspan(6), [](uint8_t byte) { return byte & 0x80; })) {
        return std::nullopt;
    }
    const int version = (*header)[3];
    const uint8_t flags = (*header)[5];
    const int64_t framesEnd = offset + TagHeaderSize + synchsafe(std::span(*header).subspan(6));
    const int64_t tagEnd = framesEnd + (version == 4 && (flags & HasFooter) ? TagHeaderSize : 0);

    int64_t first = offset + TagHeaderSize;
    if (version > 2 && (flags & HasExtendedHeader)) {
        const auto size = reader.read<4>(first);
        if (!size) return tagEnd;
        first += synchsafe(*size) + (version == 3 ? 4 : 0);
    }

    const int64_t frameHeaderSize = version == 2 ? 6 : 10;
    const size_t idSize = version == 2 ? 3 : 4;
    std::vector<uint8_t> kept;
    size_t keptFrames = 0;
    int64_t at = first;
    for (int frames = 0; frames < MostFramesSeen && at + frameHeaderSize <= framesEnd; ++frames) {
        const auto frame = reader.read<10>(at);
        if (!frame || (*frame)[0] == 0) break;
        const auto sizeBytes = std::span(*frame).subspan(idSize, version == 2 ? 3 : 4);
        const int64_t size =
            static_cast<int64_t>(version == 4 ? synchsafe(sizeBytes) : numberOf(sizeBytes, true));
        if (size == 0 || size > framesEnd - at - frameHeaderSize) break;
        const std::string_view id(reinterpret_cast<const char*>(frame->data()), idSize);
        const size_t whole = static_cast<size_t>(frameHeaderSize + size);
        if (keptFrames < MostKeptFrames && whole <= LongestKeptFrame && isDescribed(id)) {
            std::vector<uint8_t> bytes(whole);
            if (reader.readInto(at, bytes) && isDelayTag(id, std::span(bytes).subspan(frameHeaderSize))) {
                kept.insert(kept.end(), bytes.begin(), bytes.end());
                ++keptFrames;
            }
        }
        at += frameHeaderSize + size;
    }

    // A padding frame of one byte, or as much of one as fits.
    const int64_t room = framesEnd - first - std::ssize(kept);
    if (room > 0) {
        std::vector<uint8_t> padding(static_cast<size_t>(std::min(room, frameHeaderSize + 1)));
        if (std::ssize(padding) == frameHeaderSize + 1) padding[idSize + (version == 2 ? 2 : 3)] = 1;
        kept.insert(kept.end(), padding.begin(), padding.end());
    }
    if (first < framesEnd) patches.push_back({first, std::move(kept)});
    return tagEnd;
}

} // namespace

std::vector<BytePatch> hideUnusedMetadata(std::FILE* file, int64_t begin, int64_t end) {
    Reader reader(file, begin, end);
    std::vector<BytePatch> patches;
    const auto start = reader.read<12>(0);
    if (!start) return patches;

    const std::span<const uint8_t> head(*start);
    const bool isWAVE = (startsWith(head, "RIFF") || startsWith(head, "RF64") || startsWith(head, "BW64")) &&
                        startsWith(head.subspan(8), "WAVE");
    const bool isAIFF = startsWith(head, "FORM") &&
                        (startsWith(head.subspan(8), "AIFF") || startsWith(head.subspan(8), "AIFC"));
    if (isWAVE) {
        hideChunks(reader, RIFF, patches);
    } else if (isAIFF) {
        hideChunks(reader, AIFF, patches);
    } else if (startsWith(head, "caff")) {
        hideChunks(reader, CAF, patches);
    } else {
        // FFmpeg reads every ID3v2 tag of those that follow one another from the start, in any format.
        for (std::optional<int64_t> tag = 0; tag && std::ssize(patches) < MostPatches;)
            tag = hideTagFrames(reader, *tag, patches);
    }
    return patches;
}

} // namespace xaudio
