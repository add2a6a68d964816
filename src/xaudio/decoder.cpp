#include "xaudio/decoder.h"

#include "xaudio/decoderflac.h"
#include "xaudio/oggchain.h"
#include "xaudio/path.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace xaudio {

namespace {

// A lossy codec needs the packets before a position to give there what straight decoding gives.
constexpr int64_t PrerollFrames = 16384;

// No packet of these formats is longer, and no encoder pads more.
constexpr int64_t LongestPacket = 16384;

// A shorter jump in time is a muxer's rounding.
constexpr int64_t ShortestGap = 4096;

// Keeps sums of clock values from overflowing, whatever times a file states.
constexpr int64_t ClockLimit = int64_t{1} << 48;

} // namespace

std::unique_ptr<DecoderBase> Decoder::create(const std::string& path) {
    if (extensionOf(path) == "flac") return std::make_unique<DecoderFLAC>(path);
    if (const auto links = findOggLinks(path); links.size() > 1)
        return std::make_unique<OggChain>(path, links);
    return std::make_unique<Decoder>(path);
}

Decoder::Decoder(const std::string& path, ByteRange bytes, int wantedChannels, int wantedRate,
                 std::optional<int64_t> knownFrames)
    : demuxer(path, bytes), decoded(checkAllocation(av_frame_alloc())) {
    const AVCodecParameters& own = *demuxer.getStream().codecpar;
    channels = wantedChannels > 0 ? wantedChannels : own.ch_layout.nb_channels;
    sampleRate = wantedRate > 0 ? wantedRate : own.sample_rate;
    streamRate = own.sample_rate;
    openCodec();
    if (!prepareConverter(codec->sample_fmt, channels, sampleRate)) {
        throw std::runtime_error("Error setting file property.");
    }

    // The codec drops the encoder's leading padding, so the recording starts with the first sound it gives.
    Outcome outcome = Outcome::Damage;
    while (outcome == Outcome::Damage) outcome = decodeNext();
    if (outcome == Outcome::End) throw std::runtime_error("Error getting totalSamples.");
    origin = blockStart;

    if (knownFrames) {
        extent = demuxer.measure();
        totalFrames = *knownFrames;
    } else {
        totalFrames = countFrames();
    }
    seek(0);
}

void Decoder::openCodec() {
    const AVStream& stream = demuxer.getStream();
    codec.reset(checkAllocation(avcodec_alloc_context3(nullptr)));
    codec->pkt_timebase = stream.time_base;
    if (channels < 1 || !isRealSampleRate(sampleRate) || !isRealSampleRate(stream.codecpar->sample_rate) ||
        avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0 ||
        avcodec_open2(codec.get(), avcodec_find_decoder(codec->codec_id), nullptr) < 0) {
        throw std::runtime_error("Error getting file format.");
    }
}

// Not every format says how long its packets are, so the last ones are decoded.
int64_t Decoder::countFrames() {
    int64_t end = blockEnd;
    extent = demuxer.measure();
    for (Outcome outcome = decodeFrom(toClock(extent.lastPacket)); outcome != Outcome::End;
         outcome = decodeNext()) {
        if (outcome == Outcome::Sound) end = std::max(end, blockEnd);
    }
    if (extent.statedEnd) end = std::min(end, toClock(*extent.statedEnd));

    // The packets give what their lengths state, and one that states none as much as the most that one gave,
    // so that one long packet among short ones makes no room for hours.
    const int64_t sound = toClock(extent.length) + extent.packetsWithoutLength * mostPacketSound;
    const int64_t frames = std::max<int64_t>(end - origin, 0);
    if (frames > longestSpanOf(sound, extent.packets, mostPacketSound)) return countByDecoding();

    const int64_t tagged = demuxer.getTaggedLength().value_or(frames);
    return tagged < frames && frames - tagged <= LongestPacket ? tagged : frames;
}

// A file whose times claim more than its packets can hold would end in hours of silence. It lasts what the
// packets decode to, one block after the other.
int64_t Decoder::countByDecoding() {
    believesTimes = false;
    const auto key = demuxer.identify(channels, sampleRate);
    if (const auto kept = findCountedLength(key)) return kept->frames;
    moveTo(0);
    int64_t frames = std::ssize(block) / channels;
    while (decodeBlock()) frames += std::ssize(block) / channels;
    keepCountedLength(key, {frames, false});
    return frames;
}

bool Decoder::decodeBlock() {
    const int64_t expected = blockEnd;
    if (decodeNext() == Outcome::End) return false;

    // Packets that are missing altogether, as with a damaged Ogg page, leave silence too.
    const int64_t gap = blockStart - expected;
    if (gap >= ShortestGap && gap <= LongestGap) block.insert(block.begin(), gap * channels, 0.0f);
    return true;
}

void Decoder::moveTo(int64_t frame) {
    const int64_t target = origin + frame;
    Outcome outcome = believesTimes ? decodeFrom(target) : rewind();
    while (outcome != Outcome::End && blockEnd <= target) outcome = decodeNext();

    const int64_t early = std::clamp<int64_t>((target - blockStart) * channels, 0, std::ssize(block));
    block.erase(block.begin(), block.begin() + early);
}

// Starts afresh well before the position and decodes the first block there.
Decoder::Outcome Decoder::decodeFrom(int64_t clock) {
    for (int64_t lead = PrerollFrames;; lead *= 2) {
        const int64_t wanted = av_rescale_q(clock - lead, {1, sampleRate}, demuxer.getStream().time_base);
        const int64_t time = std::max(std::min(wanted, extent.lastPacket), extent.firstPacket);
        const bool isEarliest = time == extent.firstPacket || lead > ClockLimit;
        if (demuxer.seek(time)) {
            // A flush leaves some state behind, and at the very start there is no preroll to replace it.
            if (isEarliest) openCodec();
            avcodec_flush_buffers(codec.get());
            blockEnd = toClock(time);
            isCounting = false;
            const Outcome outcome = decodeNext();
            if (isEarliest || (outcome != Outcome::End && blockStart <= clock - PrerollFrames))
                return outcome;
        } else if (isEarliest) {
            throw std::runtime_error("Error seeking to sample.");
        }
    }
}

// Without times, only decoding from the start tells where a frame is.
Decoder::Outcome Decoder::rewind() {
    if (!demuxer.seek(extent.firstPacket)) throw std::runtime_error("Error seeking to sample.");
    openCodec();
    blockEnd = origin;
    return decodeNext();
}

// A damaged packet becomes silence of its length, so that all that follows keeps its time.
Decoder::Outcome Decoder::decodeNext() {
    block.clear();
    int64_t packetFrames = 0;
    while (avcodec_receive_frame(codec.get(), decoded.get()) < 0) {
        const AVPacket* packet = demuxer.readPacket();
        packetFrames = packet ? toClock(packet->duration) : 0;
        packetSound = 0;
        if (avcodec_send_packet(codec.get(), packet) >= 0) continue;
        if (!packet) return Outcome::End;

        const int64_t frames = believesTimes ? std::clamp<int64_t>(packetFrames, 0, LongestPacket) : 0;
        block.resize(static_cast<size_t>(frames * channels));
        placeBlock(believesTimes ? packet->pts : AV_NOPTS_VALUE);
        return Outcome::Damage;
    }
    // A frame at a rate below the stream's lasts longer than its samples do at the stream's rate, which only
    // its packet's length can vouch for, as where files of two rates were joined. Otherwise it would be
    // stretched to more than its sound, and a frame of a few hertz to hours of it: it is damage, and lasts
    // what its samples last at the stream's rate.
    const int rate = decoded->sample_rate;
    const bool isSound =
        isRealSampleRate(rate) &&
        (rate >= streamRate || av_rescale(decoded->nb_samples, sampleRate, rate) <= packetFrames + 1);
    if (isSound) {
        convertFrame();
        packetSound += std::ssize(block) / channels;
        mostPacketSound = std::max(mostPacketSound, packetSound);
    } else {
        block.resize(static_cast<size_t>(av_rescale(decoded->nb_samples, sampleRate, streamRate) * channels));
    }

    // The time of a packet whose length the demuxer got wrong is wrong too, as at a change of Vorbis block
    // size.
    const bool isPlausible = packetFrames == decoded->nb_samples;
    placeBlock(believesTimes && (isPlausible || !isCounting) ? decoded->pts : AV_NOPTS_VALUE);
    isCounting = true;
    return isSound ? Outcome::Sound : Outcome::Damage;
}

// Files that were joined from others can change their format on the way. What is delivered does not change.
bool Decoder::prepareConverter(int sampleFormat, int sourceChannels, int sourceRate) {
    const std::array format{sampleFormat, sourceChannels, sourceRate};
    if (format != convertedFormat) {
        convertedFormat = format;
        AVChannelLayout from{};
        AVChannelLayout to{};
        av_channel_layout_default(&from, sourceChannels);
        av_channel_layout_default(&to, channels);
        SwrContext* context = nullptr;
        swr_alloc_set_opts2(&context, &to, AV_SAMPLE_FMT_FLT, sampleRate, &from,
                            static_cast<AVSampleFormat>(sampleFormat), sourceRate, 0, nullptr);
        converter.reset(context);
        if (converter && swr_init(context) < 0) converter.reset();
    }
    return converter != nullptr;
}

void Decoder::convertFrame() {
    if (!prepareConverter(decoded->format, decoded->ch_layout.nb_channels, decoded->sample_rate)) return;

    const int room = std::max(swr_get_out_samples(converter.get(), decoded->nb_samples), 0);
    block.resize(static_cast<size_t>(room) * channels);
    auto* output = reinterpret_cast<uint8_t*>(block.data());
    const int frames = swr_convert(converter.get(), &output, room,
                                   const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
    block.resize(static_cast<size_t>(std::max(frames, 0)) * channels);
    silenceNonsense(block);
}

void Decoder::placeBlock(int64_t time) {
    blockStart = time == AV_NOPTS_VALUE ? blockEnd : toClock(time);
    blockEnd = blockStart + std::ssize(block) / channels;
}

int64_t Decoder::toClock(int64_t time) const {
    return std::clamp(av_rescale_q(time, demuxer.getStream().time_base, {1, sampleRate}), -ClockLimit,
                      ClockLimit);
}

} // namespace xaudio
