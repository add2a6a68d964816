/*
 * Measures an Ogg Opus stream from its pages alone, and plays one through a decoder that links
 * share. Both read checksummed pages with readOggPage and split them into packets with a
 * PacketJoiner. To play, moveTo starts at the first page and readies the codec; decodeBlock then
 * takes frames from it and calls sendPacket when it has none to give, which in turn calls readPage
 * when its packets run out. The file position and the codec are shared state, so a link whose file
 * or codec another has used since must go through moveTo before it decodes.
 */
#include "xaudio/oggopus.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace xaudio {

namespace {

// Up to and including the count of segments, which is the header's last byte.
constexpr size_t PageHeaderSize = 27;
constexpr uint8_t OpensStream = 0x02;
constexpr uint8_t ClosesStream = 0x04;
constexpr size_t ChecksumOffset = 22;
constexpr int64_t NoGranule = -1;

constexpr int OpusRate = 48000;
constexpr size_t OpusHeadSize = 19;
constexpr int64_t LongestOpusPacket = 5760;
// 48 frames of the largest size, which no packet that a decoder plays exceeds.
constexpr size_t LargestOpusPacket = 48 * 1275;

// CRC-32 with the top bit first. Byte 1 starts as 0x01000000, reaches 0x80000000 after seven
// shifts, and the eighth leaves just the polynomial, 0x04c11db7.
constexpr std::array<uint32_t, 256> ChecksumTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < table.size(); ++byte) {
        uint32_t value = byte << 24;
        for (int bit = 0; bit < 8; ++bit) value = (value << 1) ^ ((value & 0x80000000U) ? 0x04c11db7U : 0);
        table[byte] = value;
    }
    return table;
}();

// Starts at 0 and inverts nothing at the end, unlike the CRC-32 of zip files, so a routine for
// those gives other values.
uint32_t checksumOf(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (const uint8_t byte : bytes) value = (value << 8) ^ ChecksumTable[(value >> 24) ^ byte];
    return value;
}

// Goes from the last byte to the first: 0x38 0x01 gives 0x0138, or 312. Takes four bytes at most,
// since more would push the upper ones out.
uint32_t littleEndian(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

struct Page {
    uint8_t flags = 0;
    int64_t granule = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    std::vector<uint8_t> bytes;

    // This span and the body's point into the bytes, so a resize of those makes them stale.
    std::span<const uint8_t> segments() const {
        return std::span(bytes).subspan(PageHeaderSize, bytes[PageHeaderSize - 1]);
    }
    std::span<const uint8_t> body() const {
        return std::span(bytes).subspan(PageHeaderSize + segments().size());
    }
};

// Reads the page at the file's position, which is the offset, if a whole one with the right checksum lies
// there before the end, and moves the offset past it.
bool readOggPage(FILE* file, int64_t& offset, int64_t end, Page& page) {
    page.bytes.resize(PageHeaderSize);
    if (std::fread(page.bytes.data(), PageHeaderSize, 1, file) != 1 ||
        std::memcmp(page.bytes.data(), "OggS\0", 5) != 0) {
        return false;
    }
    const size_t segmentCount = page.bytes.back();
    page.bytes.resize(PageHeaderSize + segmentCount);
    if (std::fread(page.bytes.data() + PageHeaderSize, 1, segmentCount, file) != segmentCount) return false;
    size_t bodySize = 0;
    // The body is as long as its segments together: sizes 255 and 10 make 265 bytes.
    for (const uint8_t size : page.segments()) bodySize += size;
    page.bytes.resize(page.bytes.size() + bodySize);
    if (std::fread(page.bytes.data() + PageHeaderSize + segmentCount, 1, bodySize, file) != bodySize ||
        offset + std::ssize(page.bytes) > end) {
        return false;
    }
    offset += std::ssize(page.bytes);

    const std::span<const uint8_t> bytes = page.bytes;
    page.flags = bytes[5];
    // The halves are joined unsigned and then cast, so that eight bytes of 0xFF become -1, which
    // is NoGranule.
    page.granule = static_cast<int64_t>(littleEndian(bytes.subspan(6, 4)) |
                                        uint64_t{littleEndian(bytes.subspan(10, 4))} << 32);
    page.serial = littleEndian(bytes.subspan(14, 4));
    page.sequence = littleEndian(bytes.subspan(18, 4));
    const uint32_t checksum = littleEndian(bytes.subspan(ChecksumOffset, 4));
    // The checksum is defined over the page with its own field zeroed, so the field must be read
    // before it is cleared.
    std::fill_n(page.bytes.begin() + ChecksumOffset, 4, 0);
    return checksumOf(page.bytes) == checksum;
}

// The frames at 48 kHz of an Opus packet that starts with these bytes, from the code of its first byte, and 0
// if it is no packet that a decoder plays.
int64_t opusPacketFrames(std::span<const uint8_t> start) {
    if (start.empty()) return 0;
    // The upper five bits choose the frame size and the lower two the number of frames. A first
    // byte of 0xFC has config 31 and code 0: one frame of Celt[3], so 960.
    const int config = start[0] >> 3;
    constexpr std::array<int64_t, 4> Silk{480, 960, 1920, 2880};
    constexpr std::array<int64_t, 4> Celt{120, 240, 480, 960};
    const int64_t frameSize = config < 12   ? Silk[config % 4]
                              : config < 16 ? Silk[config % 2]
                                            : Celt[config % 4];
    const int code = start[0] & 0x03;
    if (code == 3 && start.size() < 2) return 0;
    const int64_t frames = code == 0 ? 1 : code < 3 ? 2 : start[1] & 0x3f;
    // Seven frames of 960 make 6720, over the limit, and give 0. A count of zero in the second
    // byte gives 0 too.
    return frames * frameSize <= LongestOpusPacket ? frames * frameSize : 0;
}

// The channels and the lead of the identification header, if it is one that a decoder plays: mono or stereo,
// or up to eight channels in the order of surround sound.
std::optional<std::pair<int, int64_t>> readOpusHead(std::span<const uint8_t> packet) {
    if (packet.size() < OpusHeadSize || std::memcmp(packet.data(), "OpusHead", 8) != 0 || packet[8] > 15)
        return {};
    const int channels = packet[9];
    const int64_t lead = littleEndian(packet.subspan(10, 2));
    const int family = packet[18];
    // Family 1 adds two counts of streams and one mapping byte per channel, so six channels need
    // 19 + 2 + 6 = 27 bytes.
    const bool isPlayable =
        channels > 0 && ((family == 0 && channels <= 2) ||
                         (family == 1 && channels <= 8 && packet.size() >= OpusHeadSize + 2 + channels));
    if (!isPlayable) return {};
    return std::pair{channels, lead};
}

} // namespace

std::optional<StatedLength> statedOpusLength(FILE* file, ByteRange bytes) {
    int64_t offset = bytes.begin;
    if (fseeko(file, offset, SEEK_SET) != 0) return {};
    Page page;
    // With one segment the body holds nothing but the header packet, so it can be read without the
    // joiner. The flags must match exactly: a stream that also closes here has no sound.
    if (!readOggPage(file, offset, bytes.end, page) || page.flags != OpensStream ||
        page.segments().size() != 1)
        return {};
    const auto head = readOpusHead(page.body());
    if (!head) return {};
    const uint32_t serial = page.serial;

    // The first two bytes of a packet tell its length.
    PacketJoiner joiner(2);
    int64_t packets = 1;
    int64_t frames = 0;
    int64_t lastPacketFrames = 0;
    for (uint32_t sequence = page.sequence + 1; (page.flags & ClosesStream) == 0; ++sequence) {
        bool hasPacketEnd = false;
        bool isPlayable = true;
        const auto count = [&](std::span<const uint8_t> start, size_t size) {
            hasPacketEnd = true;
            // After the identification header comes the comment header, then the sound.
            if (packets++ < 2) return;
            // The joiner keeps two bytes but passes the whole size, so the limit is checked
            // against the real length.
            lastPacketFrames = size <= LargestOpusPacket ? opusPacketFrames(start) : 0;
            isPlayable = isPlayable && lastPacketFrames > 0;
            frames += lastPacketFrames;
        };
        // The order matters: take runs the counting function, which sets isPlayable, so that is
        // tested last.
        if (!readOggPage(file, offset, bytes.end, page) || page.serial != serial ||
            page.sequence != sequence || (page.flags & OpensStream) != 0 ||
            !joiner.take(page.flags, page.segments(), page.body(), count) || !isPlayable) {
            return {};
        }
        const bool isLast = (page.flags & ClosesStream) != 0;
        // The last page may cut into its last packet but not remove it. With 2880 frames counted
        // and a last packet of 960, it may state 1921 to 2880. Other pages must state the exact
        // count, or NoGranule if no packet ends on them.
        const bool isInTime =
            isLast ? !joiner.isInPacket && page.granule <= frames && page.granule > frames - lastPacketFrames
                   : page.granule == (hasPacketEnd ? frames : NoGranule);
        if (!isInTime) return {};
    }

    // Nothing follows the last page but the next stream.
    std::array<uint8_t, 1> after{};
    const bool isAtEnd =
        offset == bytes.end || (bytes.end == ByteRange{}.end && std::fread(after.data(), 1, 1, file) == 0);
    // The page times include the lead, so a last time of 2500 with a lead of 312 leaves 2188
    // frames. A stream with nothing left after the lead gets no answer.
    if (!isAtEnd || page.granule <= head->second) return {};
    return StatedLength{head->first, OpusRate, page.granule - head->second};
}

// The header must have passed readOpusHead, since its channel byte is read unchecked. A different
// header frees the old context, and pointers to it given out before are then dead.
AVCodecContext* OpusCodec::prepare(std::span<const uint8_t> wanted) {
    if (context && std::ranges::equal(head, wanted)) {
        // A codec that was told of the end takes no more packets until it is flushed.
        avcodec_flush_buffers(context.get());
        return context.get();
    }
    head.assign(wanted.begin(), wanted.end());
    context.reset(checkAllocation(avcodec_alloc_context3(nullptr)));
    context->codec_type = AVMEDIA_TYPE_AUDIO;
    context->codec_id = AV_CODEC_ID_OPUS;
    context->sample_rate = OpusRate;
    context->pkt_timebase = {1, OpusRate};
    av_channel_layout_default(&context->ch_layout, head[9]);
    // FFmpeg may read past the end of the header, hence the zeroed padding. The context owns this
    // memory and frees it with itself.
    context->extradata =
        static_cast<uint8_t*>(checkAllocation(av_mallocz(head.size() + AV_INPUT_BUFFER_PADDING_SIZE)));
    context->extradata_size = static_cast<int>(head.size());
    std::ranges::copy(head, context->extradata);
    if (avcodec_open2(context.get(), avcodec_find_decoder(AV_CODEC_ID_OPUS), nullptr) < 0) {
        context.reset();
        head.clear();
    }
    return context.get();
}

OpusLink::OpusLink(FILE* file, ByteRange bytes, const StatedLength& length, OpusCodec& codec)
    : file(file), bytes(bytes), codec(codec), packet(checkAllocation(av_packet_alloc())),
      decoded(checkAllocation(av_frame_alloc())) {
    // Set before the seek, since decoding divides by the channels.
    channels = length.channels;
    sampleRate = length.rate;
    totalFrames = length.frames;
    seek(0);
}

// Decodes from the link's start whatever the target, so a seek costs more the further it goes.
void OpusLink::moveTo(int64_t frame) {
    pageOffset = bytes.begin;
    Page page;
    if (fseeko(file, pageOffset, SEEK_SET) != 0 || !readOggPage(file, pageOffset, bytes.end, page))
        throw std::runtime_error("Error seeking to sample.");
    const auto head = readOpusHead(page.body());
    context = head ? codec.prepare(page.body()) : nullptr;
    if (!context) throw std::runtime_error("Error getting file format.");
    lead = head->second;
    padding = 0;
    framesRead = 0;
    pagePackets.clear();
    nextPacket = 0;
    joiner = PacketJoiner(LargestOpusPacket);
    // The identification header, read above, counts as the first packet.
    packetsRead = 1;
    isLastPage = false;
    isDrained = false;
    blockEnd = 0;

    for (bool hasBlock = decodeBlock(); hasBlock && blockEnd <= frame;) hasBlock = decodeBlock();
    // If the first block has 648 frames and the next 960, a seek to 1000 stops with blockEnd at
    // 1608. That block starts at 648, so 352 frames go, or 704 samples in stereo. If the stream
    // ends first, the block is empty and nothing is erased.
    const int64_t early = std::clamp<int64_t>((frame - (blockEnd - std::ssize(block) / channels)) * channels,
                                              0, std::ssize(block));
    block.erase(block.begin(), block.begin() + early);
}

bool OpusLink::decodeBlock() {
    block.clear();
    while (block.empty()) {
        if (avcodec_receive_frame(context, decoded.get()) < 0) {
            // The loop may end without another frame from the codec, since sendPacket fills the
            // block itself with silence when a packet is refused.
            if (isDrained || !sendPacket()) return false;
            continue;
        }
        const int frames = decoded->nb_samples;
        const bool isPlanar = decoded->format == AV_SAMPLE_FMT_FLTP;
        const bool isKnown =
            decoded->ch_layout.nb_channels == channels && (isPlanar || decoded->format == AV_SAMPLE_FMT_FLT);
        // Zeroed first, so a frame in another format or channel count still takes up its time, as
        // silence.
        block.assign(static_cast<size_t>(frames) * channels, 0.0f);
        for (int channel = 0; isKnown && channel < channels; ++channel) {
            for (int i = 0; i < frames; ++i) {
                const auto* samples =
                    reinterpret_cast<const float*>(decoded->extended_data[isPlanar ? channel : 0]);
                block[static_cast<size_t>(i) * channels + channel] =
                    isPlanar ? samples[i] : samples[i * channels + channel];
            }
        }
    }
    silenceNonsense(block);
    blockEnd += std::ssize(block) / channels;
    return true;
}

// Hands the codec the next packet, or the end of the stream. A packet that it refuses is silence of its
// length.
bool OpusLink::sendPacket() {
    // A loop, since a page may end no packet or only the comment header.
    while (nextPacket == pagePackets.size()) {
        if (isLastPage || !readPage()) {
            isDrained = true;
            return avcodec_send_packet(context, nullptr) >= 0;
        }
    }
    const std::vector<uint8_t>& data = pagePackets[nextPacket++];
    av_packet_unref(packet.get());
    if (av_new_packet(packet.get(), static_cast<int>(data.size())) < 0) throw std::bad_alloc();
    std::ranges::copy(data, packet->data);

    // The codec drops the lead and the padding as the container tells it to, in the first packet and the
    // last.
    const bool isLastPacket = isLastPage && nextPacket == pagePackets.size();
    // nextPacket has already moved on, so on the last page it equals the size just when this is
    // the final packet.
    if (lead > 0 || (isLastPacket && padding > 0)) {
        uint8_t* trimming = av_packet_new_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, 10);
        if (!trimming) throw std::bad_alloc();
        // The side data starts with two 32-bit counts: the frames to skip at the packet's start,
        // then those to drop at its end.
        AV_WL32(trimming, static_cast<uint32_t>(lead));
        AV_WL32(trimming + 4, static_cast<uint32_t>(isLastPacket ? padding : 0));
    }
    const int64_t frames = opusPacketFrames(data);
    if (avcodec_send_packet(context, packet.get()) < 0) {
        const int64_t dropped = std::min(lead, frames);
        block.assign(static_cast<size_t>(frames - dropped) * channels, 0.0f);
    }
    // Cleared even after a refusal, where the silence was already shortened by it, so that it is
    // not taken off twice.
    lead = 0;
    return true;
}

// Replaces the packets of the page before, so all of them must have been sent.
bool OpusLink::readPage() {
    // The link alone reads the file while it plays, so the file stays where the last page ended.
    Page page;
    if (!readOggPage(file, pageOffset, bytes.end, page)) return false;
    isLastPage = (page.flags & ClosesStream) != 0;
    pagePackets.clear();
    nextPacket = 0;
    joiner.take(page.flags, page.segments(), page.body(), [&](std::span<const uint8_t> data, size_t) {
        if (packetsRead++ < 2) return;
        pagePackets.emplace_back(data.begin(), data.end());
        framesRead += opusPacketFrames(data);
    });
    // Both counts include the lead: 2880 frames read and a last time of 2500 leave 380 to cut.
    if (isLastPage) padding = std::max<int64_t>(framesRead - page.granule, 0);
    return true;
}

} // namespace xaudio
