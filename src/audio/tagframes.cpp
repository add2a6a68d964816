#include "audio/tagframes.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include <zlib.h>

namespace audio {
namespace {

constexpr size_t MiB = size_t{1} << 20;

// The largest covers of real tags are some 16 MB. TagLib holds a frame's data two or three times while it
// reads it: a compressed cover at this bound takes 35 MB more and 0.1 s.
constexpr size_t MaxPictureBytes = 16 * MiB;
// Titles, names, comments and lyrics are far shorter. TagLib holds a text in 4 bytes a character: a title at
// this bound takes 15 MB more and 0.03 s, the answer included.
constexpr size_t MaxOtherFrameBytes = MiB;
// All compressed frames of a tag, in the tag's order, inflate within this; past it, frames are refused. A tag
// at this bound takes at most 150 MB more and 0.4 s, when it is all texts.
constexpr size_t MaxTagInflatedBytes = 32 * MiB;

// TagLib copies the rest of the tag for each compressed frame that it reads, at some 10 GB a second; past
// this, the frames that it would read next are refused. Real tags, all frames compressed, copy some 500 MB at
// most.
constexpr size_t MaxCopiedBytes = size_t{1} << 30;

// TagLib makes an object of each frame, of some 600 bytes, in 4 µs. Real tags have a few hundred frames at
// most, chapters and lyrics included; those past this bound are left unread, and the frames up to it take 6
// MB more and 0.04 s.
constexpr size_t MostFrames = 10000;

enum TagFlag : uint8_t { TagUnsynchronised = 0x80, HasExtendedHeader = 0x40, HasFooter = 0x10 };
// Versions 2.3 and 2.4 mark a frame in its second flag byte, by different bits.
enum FrameFlagV3 : uint8_t { CompressedV3 = 0x80, EncryptedV3 = 0x40, GroupedV3 = 0x20 };
enum FrameFlagV4 : uint8_t {
    CompressedV4 = 0x08,
    EncryptedV4 = 0x04,
    FrameUnsynchronisedV4 = 0x02,
    HasDataLength = 0x01
};

constexpr size_t FrameIDSize = 4;
constexpr size_t FrameHeaderSize = 10;
// Version 2.2 has IDs of three letters and sizes of three bytes, and no flags.
constexpr size_t FrameHeaderSizeV2 = 6;
constexpr size_t FrameSizeField = 4;
constexpr size_t FrameFlagsByte = 9;
// A compressed frame states its inflated size, in 2.4 as its data length, before its stream.
constexpr size_t StatedSizeBytes = 4;

bool isLetterOrDigit(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Four letters or digits, or three and a zero, which TagLib reads as a frame of version 2.2.
bool isFrameID(std::span<const uint8_t> id) {
    return std::ranges::all_of(id.first(3), isLetterOrDigit) && (isLetterOrDigit(id[3]) || id[3] == 0);
}

bool isPicture(std::span<const uint8_t> id) {
    constexpr uint8_t Pictures[][FrameIDSize] = {{'A', 'P', 'I', 'C'}, {'P', 'I', 'C', 0}};
    return std::ranges::any_of(Pictures,
                               [&](const auto& picture) { return std::ranges::equal(id, picture); });
}

// Sizes are stored in 7 bits a byte; one that is not is read whole, as some writers mean it.
size_t sizeField(std::span<const uint8_t> size) {
    const bool synchsafe = std::ranges::none_of(size, [](uint8_t byte) { return byte & 0x80; });
    size_t value = 0;
    for (const uint8_t byte : size) value = (value << (synchsafe ? 7 : 8)) | byte;
    return value;
}

bool isStuffing(std::span<const uint8_t> bytes, size_t position) {
    return position > 0 && bytes[position - 1] == 0xFF && bytes[position] == 0x00;
}

// An unsynchronised tag stores each FF 00 for FF.
std::vector<uint8_t> resynchronised(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> result;
    result.reserve(bytes.size());
    for (size_t position = 0; position < bytes.size(); ++position)
        if (!isStuffing(bytes, position)) result.push_back(bytes[position]);
    return result;
}

// The positions in the stored bytes of the resynchronised bytes at these ascending indices.
std::vector<size_t> storedPositions(std::span<const uint8_t> stored, std::span<const size_t> indices) {
    std::vector<size_t> positions;
    size_t index = 0;
    for (size_t position = 0; position < stored.size() && positions.size() < indices.size(); ++position) {
        if (isStuffing(stored, position)) continue;
        if (index++ == indices[positions.size()]) positions.push_back(position);
    }
    return positions;
}

// The bytes that TagLib hands zlib for a frame, resynchronised when the frame is. The pieces start small and
// grow, since most places where a frame could begin are no stream and fail within a few bytes.
class StreamInput {
public:
    StreamInput(std::span<const uint8_t> bytes, bool unsynchronised)
        : rest(bytes), unsynchronised(unsynchronised) {}

    std::span<const uint8_t> next() {
        const auto stored = rest.first(std::min(rest.size(), pieceSize));
        rest = rest.subspan(stored.size());
        pieceSize = std::min(2 * pieceSize, LargestPiece);
        if (!unsynchronised) return stored;
        piece.clear();
        for (const uint8_t byte : stored) {
            if (!afterFF || byte != 0x00) piece.push_back(byte);
            afterFF = byte == 0xFF;
        }
        return piece;
    }

private:
    static constexpr size_t LargestPiece = 64 * 1024;

    std::span<const uint8_t> rest;
    bool unsynchronised;
    size_t pieceSize = 64;
    bool afterFF = false;
    std::vector<uint8_t> piece;
};

bool beginsZlibStream(std::span<const uint8_t> bytes) {
    constexpr uint8_t Deflate = 8;
    constexpr int LargestWindow = 7;
    constexpr uint8_t PresetDictionary = 0x20;
    return bytes.size() >= 2 && (bytes[0] & 0x0F) == Deflate && (bytes[0] >> 4) <= LargestWindow &&
           !(bytes[1] & PresetDictionary) && ((bytes[0] << 8) | bytes[1]) % 31 == 0;
}

// What the checks of one tag have taken. Every place in a tag where a compressed frame could begin is
// checked, so that no reading of the frame sizes lets a stream through; together the checks read at most
// about twice the tag, so that streams which run over one another cannot make them slow.
struct Budget {
    size_t inflated = 0;
    size_t readable;
    std::vector<uint8_t> output = std::vector<uint8_t>(64 * 1024);
};

// Inflates as TagLib would, keeping nothing, and tells whether the stream stays within `allowed` bytes and
// the budget. It inflates no more than one byte past `allowed`, and what it inflates and reads is charged
// either way.
bool inflatesWithin(StreamInput input, size_t allowed, Budget& budget) {
    auto piece = input.next();
    if (!beginsZlibStream(piece)) return true; // zlib refuses it at once, as it will for TagLib
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    const std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&stream, inflateEnd);

    bool within = true;
    for (;;) {
        if (stream.avail_in == 0) {
            stream.next_in = const_cast<Bytef*>(piece.data());
            stream.avail_in = piece.size();
        }
        const size_t available = stream.avail_in;
        stream.next_out = budget.output.data();
        stream.avail_out = std::min(budget.output.size(), allowed + 1 - stream.total_out);
        const int status = inflate(&stream, Z_NO_FLUSH);
        const size_t read = available - stream.avail_in;
        within = stream.total_out <= allowed && read <= budget.readable;
        budget.readable -= std::min(read, budget.readable);
        // The stream has ended or failed, or it has nothing left to inflate.
        if (!within || status != Z_OK) break;
        if (stream.avail_in == 0) piece = input.next();
    }
    budget.inflated += stream.total_out;
    return within;
}

// Where TagLib finds frames: one after another from the extended header on, up to padding, a footer or a
// frame that cannot be one.
std::vector<size_t> framesFound(std::span<const uint8_t> frames, int version, uint8_t tagFlags) {
    size_t start = 0;
    if (version > 2 && (tagFlags & HasExtendedHeader) && frames.size() >= FrameSizeField) {
        const size_t extendedHeader = sizeField(frames.first(FrameSizeField));
        if (extendedHeader <= frames.size()) start = extendedHeader;
    }
    const size_t end =
        frames.size() - ((tagFlags & HasFooter) && frames.size() >= TagHeaderSize ? TagHeaderSize : 0);
    std::vector<size_t> found;
    const size_t headerSize = version == 2 ? FrameHeaderSizeV2 : FrameHeaderSize;
    while (start + headerSize < end && frames[start] != 0) {
        const auto header = frames.subspan(start, headerSize);
        size_t size = 0;
        bool isFrame = false;
        if (version == 2) {
            size = size_t{header[3]} << 16 | header[4] << 8 | header[5];
            isFrame = std::ranges::all_of(header.first(3), isLetterOrDigit);
        } else {
            const auto sizeBytes = header.subspan(FrameIDSize, FrameSizeField);
            size = version == 3
                       ? (size_t{sizeBytes[0]} << 24 | sizeBytes[1] << 16 | sizeBytes[2] << 8 | sizeBytes[3])
                       : sizeField(sizeBytes);
            const size_t leastSize =
                version > 3 && (header[FrameFlagsByte] & HasDataLength) ? StatedSizeBytes : 0;
            isFrame = isFrameID(header.first(FrameIDSize)) && size > leastSize;
        }
        if (!isFrame || size == 0 || size > frames.size() - start) break;
        found.push_back(start);
        start += headerSize + size;
    }
    return found;
}

// The frames of a tag as TagLib finds them. Versions 2.2 and 2.3 resynchronise the whole tag first; 2.4 each
// frame's data on its own.
class TagFrames {
public:
    explicit TagFrames(std::span<const uint8_t> tag)
        : stored(tag.subspan(TagHeaderSize)), wholeTag(tag[3] <= 3 && (tag[5] & TagUnsynchronised)),
          resynchronisedTag(wholeTag ? resynchronised(stored) : std::vector<uint8_t>()) {}

    std::span<const uint8_t> getStored() const { return stored; }
    bool isWholeTagUnsynchronised() const { return wholeTag; }
    std::span<const uint8_t> getFrames() const {
        return wholeTag ? std::span<const uint8_t>(resynchronisedTag) : stored;
    }

private:
    std::span<const uint8_t> stored;
    bool wholeTag;
    std::vector<uint8_t> resynchronisedTag;
};

} // namespace

size_t id3v2TagLength(std::span<const uint8_t> header) {
    if (header.size() < TagHeaderSize || !std::ranges::equal(header.first(3), std::string_view("ID3")))
        return 0;
    return TagHeaderSize + sizeField(header.subspan(6, 4));
}

std::vector<TagPatch> refusedFrames(std::span<const uint8_t> tag) {
    if (id3v2TagLength(tag) == 0) return {};
    const int version = tag[3];
    const uint8_t tagFlags = tag[5];
    // Frames of version 2.2 have no flags, so none is compressed.
    if (version < 3) return {};
    const uint8_t compressed = version == 3 ? uint8_t{CompressedV3} : uint8_t{CompressedV4};
    const uint8_t encrypted = version == 3 ? uint8_t{EncryptedV3} : uint8_t{EncryptedV4};

    const TagFrames tagFrames(tag);
    const auto stored = tagFrames.getStored();
    const bool wholeTag = tagFrames.isWholeTagUnsynchronised();
    const auto frames = tagFrames.getFrames();

    const std::vector<size_t> found = framesFound(frames, version, tagFlags);
    auto nextFound = found.begin();
    size_t copied = 0;
    Budget budget{.readable = 2 * frames.size() + MiB};
    std::vector<size_t> refused;
    for (size_t start = 0; start + FrameHeaderSize + StatedSizeBytes < frames.size(); ++start) {
        const auto header = frames.subspan(start, FrameHeaderSize);
        const uint8_t flags = header[FrameFlagsByte];
        // TagLib keeps an encrypted frame as it is stored.
        if (!isFrameID(header.first(FrameIDSize)) || !(flags & compressed) || (flags & encrypted)) continue;
        const size_t bound = isPicture(header.first(FrameIDSize)) ? MaxPictureBytes : MaxOtherFrameBytes;
        const size_t allowed =
            std::min(bound, MaxTagInflatedBytes - std::min(budget.inflated, MaxTagInflatedBytes));

        size_t stream = start + FrameHeaderSize + StatedSizeBytes;
        const bool frameUnsynchronised =
            version > 3 && ((tagFlags & TagUnsynchronised) || (flags & FrameUnsynchronisedV4));
        if (frameUnsynchronised) {
            // The stated size is resynchronised with the stream, so the stream begins after four bytes read.
            const size_t read[] = {StatedSizeBytes};
            const auto positions = storedPositions(frames.subspan(start + FrameHeaderSize), read);
            if (positions.empty()) continue;
            stream = start + FrameHeaderSize + positions.front();
        }
        bool refuse =
            !inflatesWithin(StreamInput(frames.subspan(stream), frameUnsynchronised), allowed, budget);

        while (nextFound != found.end() && *nextFound < start) ++nextFound;
        if (!refuse && nextFound != found.end() && *nextFound == start) {
            copied += frames.size() - start;
            refuse = copied > MaxCopiedBytes;
        }
        if (refuse) refused.push_back(start + FrameFlagsByte);
    }

    // The byte that marks a frame as encrypted is neither 0x00 nor 0xFF, so an unsynchronised tag reads the
    // same bytes around it.
    const auto positions = wholeTag ? storedPositions(stored, refused) : refused;
    std::vector<TagPatch> patches;
    for (size_t i = 0; i < positions.size(); ++i) {
        const uint8_t flags = frames[refused[i]];
        const int marked =
            version == 3 ? (flags & (CompressedV3 | GroupedV3)) | EncryptedV3 : flags | EncryptedV4;
        patches.push_back({TagHeaderSize + positions[i], static_cast<uint8_t>(marked)});
    }
    return patches;
}

std::vector<TagPatch> unreadFrames(std::span<const uint8_t> tag) {
    if (id3v2TagLength(tag) == 0 || tag[3] < 2 || tag[3] > 4) return {};
    const TagFrames tagFrames(tag);
    const auto stored = tagFrames.getStored();
    const bool wholeTag = tagFrames.isWholeTagUnsynchronised();
    const auto frames = tagFrames.getFrames();
    const std::vector<size_t> found = framesFound(frames, tag[3], tag[5]);
    if (found.size() <= MostFrames) return {};

    // TagLib takes a zero where a frame would begin for the start of the padding.
    const size_t bound[] = {found[MostFrames]};
    const size_t position = wholeTag ? storedPositions(stored, bound).front() : bound[0];
    std::vector<TagPatch> patches{{TagHeaderSize + position, 0}};
    // After FF, an unsynchronised tag would take the zero for stuffing.
    if (wholeTag && position > 0 && stored[position - 1] == 0xFF)
        patches.push_back({TagHeaderSize + position + 1, 0});
    return patches;
}

} // namespace audio
