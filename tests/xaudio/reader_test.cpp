#include "recordings.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace xaudio {
namespace {

using namespace fixtures;

constexpr int Rate = 48000;
constexpr int Frames = 200003;

// Plucked notes, whose attacks make lossy codecs change their block size.
Signal music() {
    std::vector channels{sine(330, Frames, 0.5, Rate), sine(1234, Frames, 0.5, Rate)};
    for (size_t i = 0; i < Frames; ++i) {
        channels[0][i] *= std::exp(-(i % 9001 / 2000.0f));
        channels[1][i] *= std::exp(-(i % 14003 / 500.0f));
    }
    return interleave(channels);
}

std::string musicWav() {
    return wavFile(music(), 2, Rate, WavFormat::Int16);
}

std::string failureToOpen(const std::string& path) {
    return failureOf([&] { Reader{path}; });
}

std::vector<int64_t> seekTargets(int64_t total) {
    std::vector<int64_t> targets{total - 1, 0, 1, total - total / 300, total / 100};
    std::mt19937 random(1);
    while (targets.size() < 60) targets.push_back(random() % total);
    return targets;
}

void expectSeeksToMatch(const std::string& path, double tolerance) {
    const Signal straight = readAll(path);
    Reader reader(path);
    const int64_t total = reader.getTotalSamples();
    ASSERT_EQ(std::ssize(straight), 2 * total);

    for (const int64_t target : seekTargets(total)) {
        ASSERT_EQ(reader.seekToSample(target), target);
        const auto expected =
            std::span(straight).subspan(2 * target, 2 * std::min<int64_t>(3000, total - target));
        ASSERT_LE(largestDifference(read(reader, 3000), expected), tolerance) << "at frame " << target;
    }
}

struct Format {
    const char* name;
    const char* options;
    double codecError;
    // Formats with no place for the length keep the encoder's padding.
    int leadingPadding = 0;
    int trailingPadding = 0;
    double seekError = 0;
    // Whether damage costs more than the packets that it hits, so that a seek may find sound that reading
    // straight on loses.
    bool losesMoreThanTheDamage = false;
};

constexpr double Lossless = 2e-5;
constexpr double Lossy = 0.01;

const Format Formats[] = {
    {"pcm.wav", "-c:a pcm_s24le", 0},
    {"adpcm.wav", "-c:a adpcm_ima_wav", Lossy, 0, 1017},
    {"pcm.aiff", "", 0},
    {"pcm.caf", "", 0},
    {"alac.caf", "-c:a alac", 0, 0, 0, 0, true},
    {"alac.m4a", "-c:a alac", 0},
    {"aac.m4a", "-aac_pns 0 -aac_coder fast", Lossy},
    {"adts.aac", "-aac_pns 0 -aac_coder fast", Lossy, 1024, 1024},
    {"constant.mp3", "", Lossy},
    {"variable.mp3", "-q:a 4", Lossy},
    {"headless.mp3", "-q:a 4 -write_xing 0", Lossy, 1105, 1152},
    {"vorbis.ogg", "-c:a libvorbis", Lossy, 0, 0, 0, true},
    {"opus.ogg", "-c:a libopus", Lossy, 0, 0, 1e-4, true},
    {"flac.ogg", "-c:a flac", 0},
    {"native.flac", "", Lossless},
    {"long_blocks.flac", "-frame_size 65535", Lossless},
    {"no_length.flac", "-f flac - >", Lossless},
    {"renamed.flac.bak", "-f flac", 0},
};

class EveryFormat : public testing::TestWithParam<Format> {};

TEST_P(EveryFormat, DecodesTheSourceSeeksExactlyAndSurvivesACut) {
    const Format& format = GetParam();
    const TempDir folder;
    const std::string path = encode(folder, musicWav(), format.name, format.options);

    const Reader reader(path);
    EXPECT_EQ(reader.getChannels(), 2);
    EXPECT_EQ(reader.getSampleRate(), Rate);
    ASSERT_GE(reader.getTotalSamples(), format.leadingPadding + Frames);
    EXPECT_LE(reader.getTotalSamples(), format.leadingPadding + Frames + format.trailingPadding);

    Signal error = readAll(folder.path("source.wav"));
    const Signal decoded = readAll(path);
    for (size_t i = 0; i < error.size(); ++i) error[i] -= decoded.at(i + 2 * format.leadingPadding);
    EXPECT_LE(rms(error), format.codecError);
    expectSeeksToMatch(path, format.seekError);

    // What is left of a cut file plays, unless its index was at the end.
    const std::string content = readFile(path);
    EXPECT_THAT(failureToOpen(folder.write(format.name, content.substr(0, 30))),
                testing::StartsWith("Error "));
    if (failureToOpen(folder.write(format.name, content.substr(0, content.size() * 2 / 3)))
            .starts_with("Error ")) {
        EXPECT_THAT(format.name, testing::AnyOf(testing::EndsWith(".m4a"), testing::StrEq("alac.caf")));
    } else {
        EXPECT_LT(Reader(path).getTotalSamples(), Frames);
        expectSeeksToMatch(path, format.seekError);
    }
}

// Damage costs the sound near it, and what is read after a seek does not depend on where reading began.
TEST_P(EveryFormat, SeeksInADamagedFileAsItReadsStraight) {
    const Format& format = GetParam();
    const TempDir folder;
    std::string content = readFile(encode(folder, musicWav(), format.name, format.options));
    for (const size_t at : {content.size() / 3, content.size() * 2 / 3}) content[at] ^= 0xFF;
    const std::string path = folder.write(format.name, content);
    if (!format.losesMoreThanTheDamage) {
        expectSeeksToMatch(path, format.seekError);
        return;
    }
    // Every seek still reads as much as it asks for.
    Reader reader(path);
    const int64_t total = reader.getTotalSamples();
    EXPECT_GT(total, Frames - Rate);
    for (const int64_t target : seekTargets(total)) {
        ASSERT_EQ(reader.seekToSample(target), target);
        ASSERT_EQ(std::ssize(read(reader, 3000)), 2 * std::min<int64_t>(3000, total - target)) << target;
    }
}

INSTANTIATE_TEST_SUITE_P(Reader, EveryFormat, testing::ValuesIn(Formats), [](const auto& info) {
    std::string name = info.param.name;
    std::ranges::replace(name, '.', '_');
    return name;
});

TEST(Reader, KeepsTheTimeOfWhatFollowsDamage) {
    const TempDir folder;
    for (const char* name : {"damaged.m4a", "damaged.flac", "damaged.ogg"}) {
        const std::string path = encode(folder, musicWav(), name, "-aac_pns 0 -aac_coder fast");
        const Signal whole = readAll(path);
        std::string content = readFile(path);
        folder.write(name, content.replace(content.size() / 3, 2000, 2000, 'U'));

        const Signal damaged = readAll(path);
        ASSERT_EQ(damaged.size(), whole.size()) << name;
        EXPECT_NE(damaged, whole) << name;
        EXPECT_EQ(largestDifference(std::span(damaged).last(50000), std::span(whole).last(50000)), 0) << name;
    }
}

// Where the first sound block of a FLAC file starts, after the metadata blocks.
size_t firstFLACBlock(const std::string& content) {
    size_t start = 4;
    for (bool isLast = false; !isLast;) {
        isLast = content.at(start) & 0x80;
        start += 4 + (static_cast<uint8_t>(content.at(start + 1)) << 16 |
                      static_cast<uint8_t>(content.at(start + 2)) << 8 |
                      static_cast<uint8_t>(content.at(start + 3)));
    }
    return start;
}

TEST(Reader, LosesOnlyTheDamagedBlockOfAFLACFile) {
    const TempDir folder;
    const std::string path = encode(folder, musicWav(), "whole.flac");
    const Signal whole = readAll(path);
    const std::string content = readFile(path);
    // The stream info comes first, and holds the longest block's length at bytes 10 and 11.
    const size_t blockLength = static_cast<uint8_t>(content[10]) << 8 | static_cast<uint8_t>(content[11]);

    for (const size_t at : {firstFLACBlock(content) + 100, content.size() / 2}) {
        std::string damaged = content;
        damaged[at] ^= 0xFF;
        const std::string damagedPath = folder.write("damaged.flac", damaged);
        const Signal decoded = readAll(damagedPath);
        ASSERT_EQ(decoded.size(), whole.size()) << at;
        std::vector<size_t> differences;
        for (size_t i = 0; i < whole.size(); ++i) {
            if (decoded[i] != whole[i]) differences.push_back(i / 2);
        }
        ASSERT_FALSE(differences.empty()) << at;
        EXPECT_LT(differences.back() - differences.front(), blockLength) << at;
        expectSeeksToMatch(damagedPath, 0);
    }
}

// libFLAC places each block by its number times the stream info's length of a block, and fills any gap that
// this leaves with silence, the block after it included. A stream info that states blocks longer than the
// frames' own makes the gaps. Only the first block keeps its sound, but none takes more time than it has.
TEST(Reader, LastsWhatTheBlocksOfAFLACFileDecodeToWhateverTheirNumbersClaim) {
    const TempDir folder;
    const std::string path = encode(folder, musicWav(), "numbers.flac");
    const Signal honest = readAll(path);
    std::string content = readFile(path);
    for (const size_t field : {8, 10}) content.replace(field, 2, "\xFF\xFF");
    for (const bool statesLength : {true, false}) {
        // The length is the 36 bits from the middle of byte 21 on.
        if (!statesLength) {
            content[21] = static_cast<char>(content[21] & 0xF0);
            std::fill_n(content.begin() + 22, 4, '\0');
        }
        folder.write("numbers.flac", content);
        EXPECT_EQ(2 * Reader(path).getTotalSamples(), std::ssize(honest)) << statesLength;
        const Signal decoded = readAll(path);
        EXPECT_EQ(largestDifference(std::span(decoded).first(2000), std::span(honest).first(2000)), 0);
        expectSeeksToMatch(path, 0);
    }
}

// A length that only decoding could count is kept for the next open, but not once the file is written again.
TEST(Reader, CountsAFileAgainOnceItIsWrittenAgain) {
    const TempDir folder;
    for (const int frames : {20000, 30000}) {
        const std::string path = encode(folder, wavFile(sine(440, frames)), "again.flac", "-f flac - >");
        for (int open = 0; open < 2; ++open) EXPECT_EQ(Reader(path).getTotalSamples(), frames) << open;
    }
}

TEST(Reader, KnowsTheLengthOfARecordingOfOnePacketOrPage) {
    const TempDir folder;
    for (const auto& [name, frames] :
         {std::pair{"short.m4a", 441}, {"short.mp3", 441}, {"short.ogg", 30001}}) {
        const Signal source = interleave({sine(440, frames), sine(550, frames)});
        const std::string path = encode(folder, wavFile(source, 2), name, "-aac_pns 0");
        EXPECT_LT(largestDifference(readAll(path), source), 0.4) << name;
        expectSeeksToMatch(path, 0);
    }
}

TEST(Reader, PlaysEveryStreamOfAChainedOgg) {
    const TempDir folder;
    const std::string first = encode(folder, musicWav(), "first.ogg");
    const std::string second = encode(folder, musicWav(), "second.ogg", "-t 2.5");
    const std::string joined = readFile(first) + readFile(second);

    // The third stream is cut off inside its headers.
    const std::string path = folder.write("chain.ogg", joined + joined.substr(0, 100));
    Signal expected = readAll(first);
    std::ranges::copy(readAll(second), std::back_inserter(expected));
    EXPECT_TRUE(readAll(path) == expected);
    expectSeeksToMatch(path, 0);

    const std::string other = encode(folder, wavFile(sine(440, 2 * 44100)), "other.ogg");
    const Signal mixed = readAll(folder.write("mixed.ogg", readFile(first) + readFile(other)));
    EXPECT_NEAR(mixed.size() / 2, Frames + 2 * Rate, 1000);
    EXPECT_GT(rms(std::span(mixed).last(Rate)), 0.1);
}

// Each stream of a chain of Opus files plays as the file alone does, whatever its frames and its length: one
// of a single page, and one at a rate so low that the codec works at 8 kHz, whose last samples come from its
// resampler. Seeks in that one land a little off, in the file alone too, so the others are sought in.
TEST(Reader, PlaysEachOpusStreamOfAChainAsTheFileAlone) {
    const TempDir folder;
    const std::string links[] = {"-frame_duration 2.5 -b:a 64k", "-frame_duration 20 -b:a 8k",
                                 "-frame_duration 60 -b:a 24k -t 0.01", "-frame_duration 10 -b:a 96k -t 2"};
    std::string joined;
    std::string sought;
    Signal expected;
    for (int i = 0; const std::string& options : links) {
        const std::string link = readFile(encode(folder, musicWav(), "link.ogg", "-c:a libopus " + options));
        joined += link;
        if (i++ != 1) sought += link;
        std::ranges::copy(readAll(folder.path("link.ogg")), std::back_inserter(expected));
    }
    const std::string path = folder.write("chain.ogg", joined);
    EXPECT_EQ(Reader(path).getTotalSamples() * 2, std::ssize(expected));
    EXPECT_TRUE(readAll(path) == expected);
    expectSeeksToMatch(folder.write("sought.ogg", sought), 1e-4);
}

// Vorbis links, whose pages the chain does not read for their lengths, take a decoder's opening each to
// measure. Of thousands of tiny ones, only so many are played as their bytes pay for; those are whole.
TEST(Reader, PlaysNoMoreTinyVorbisLinksThanTheirBytesPayFor) {
    const TempDir folder;
    const std::string link =
        readFile(encode(folder, wavFile(sine(440, 480), 1), "tiny.ogg", "-c:a libvorbis"));
    std::string joined;
    for (int i = 0; i < 2000; ++i) joined += link;
    const int64_t frames = Reader(folder.write("tiny.ogg", link)).getTotalSamples();
    const int64_t total = Reader(folder.write("chain.ogg", joined)).getTotalSamples();
    EXPECT_EQ(total % frames, 0);
    EXPECT_GT(total / frames, 256);
    EXPECT_LT(total / frames, 2000 / 2);
}

// A capture of many short streams, each of a few seconds, is real sound however many there are.
TEST(Reader, PlaysEveryShortVorbisLinkOfALongChain) {
    const TempDir folder;
    const std::string link =
        readFile(encode(folder, wavFile(sine(440, 4 * 44100), 1), "short.ogg", "-c:a libvorbis"));
    std::string joined;
    for (int i = 0; i < 400; ++i) joined += link;
    const int64_t frames = Reader(folder.write("short.ogg", link)).getTotalSamples();
    EXPECT_EQ(Reader(folder.write("chain.ogg", joined)).getTotalSamples(), 400 * frames);
}

// A joined file's later part at half the rate has frames that last twice their samples, as its packets state.
TEST(Reader, PlaysAllOfFilesOfTwoRatesJoined) {
    const TempDir folder;
    std::string joined;
    for (const int rate : {44100, 22050}) {
        const Signal tone = interleave({sine(440, 2 * rate, 0.5, rate), sine(660, 2 * rate, 0.5, rate)});
        joined += readFile(encode(folder, wavFile(tone, 2, rate), std::to_string(rate) + ".mp3"));
    }
    const std::string path = folder.write("joined.mp3", joined);
    EXPECT_EQ(Reader(path).getSampleRate(), 44100);
    const Signal decoded = readAll(path);
    EXPECT_NEAR(std::ssize(decoded) / 2, 4 * 44100, 5000);
    EXPECT_GT(rms(std::span(decoded).last(2 * 44100)), 0.3);
}

// The frames in each packet, as the description of a CAF file states them.
std::string claimingFrames(std::string content, uint32_t frames) {
    const size_t field = content.find("desc") + 32;
    for (size_t i = 0; i < 4; ++i) content[field + i] = static_cast<char>(frames >> (24 - 8 * i));
    return content;
}

TEST(Reader, LastsWhatItsPacketsDecodeToWhateverTheirTimesClaim) {
    const TempDir folder;
    // Each packet of PCM holds one frame, so that the claim opens a gap after every frame.
    const std::string brief = wavFile(interleave({sine(330, 20000), sine(550, 20000)}), 2, Rate);
    const struct {
        std::string wav;
        const char* options;
        uint32_t claim;
    } cases[] = {
        {musicWav(), "-c:a alac", 0x40001000},
        {musicWav(), "-c:a alac", 12000},
        {brief, "", 4097},
        {brief, "", 32769},
    };
    for (const auto& [wav, options, claim] : cases) {
        const std::string path = encode(folder, wav, "claim.caf", options);
        const Signal honest = readAll(path);
        folder.write("claim.caf", claimingFrames(readFile(path), claim));
        EXPECT_EQ(2 * Reader(path).getTotalSamples(), std::ssize(honest)) << claim;
        EXPECT_TRUE(readAll(path) == honest) << claim;
        expectSeeksToMatch(path, 0);
    }
}

TEST(Reader, RefusesRatesThatNoRecordingHas) {
    const TempDir folder;
    const Signal tone = sine(440, 5000);
    for (const auto& [rate, failure] : {std::pair{64, "Error getting file format."},
                                        {3999, "Error getting file format."},
                                        {4000, "no failure"},
                                        {384000, "no failure"},
                                        {384001, "Error getting file format."}}) {
        EXPECT_EQ(failureToOpen(folder.write("rate.wav", wavFile(tone, 1, rate))), failure) << rate;
    }

    // The rate is the stream info's first 20 bits after the lengths of blocks and frames.
    std::string content = readFile(encode(folder, wavFile(tone), "rate.flac"));
    content[18] = 0;
    content[19] = 128 >> 4;
    content[20] = static_cast<char>((128 & 0x0F) << 4 | (content[20] & 0x0F));
    EXPECT_EQ(failureToOpen(folder.write("rate.flac", content)), "Error initializing FLAC stream decoder.");
}

TEST(Reader, DropsThePaddingThatAnM4ATagStates) {
    const TempDir folder;
    const std::string tag =
        "-movflags use_metadata_tags -metadata iTunSMPB=' 00000000 00000400 00000100 00000F00'";
    EXPECT_EQ(Reader(encode(folder, wavFile(sine(440, 0x1000)), "tagged.m4a", tag)).getTotalSamples(), 0xF00);
}

TEST(Reader, ClampsSeeksAndCountsTheFramesAskedFor) {
    const TempDir folder;
    Reader reader(folder.write("ramp.wav", wavFile(Signal{0.1f, 0.2f, 0.3f})));
    EXPECT_EQ(reader.seekToSample(100), 2);
    EXPECT_EQ(read(reader, 10), Signal{0.3f});
    EXPECT_EQ(reader.getSamplePos(), 12);
    EXPECT_EQ(read(reader, 10), Signal{});
    EXPECT_EQ(reader.seekToSample(-5), 0);
    EXPECT_EQ(read(reader, 2), (Signal{0.1f, 0.2f}));
    EXPECT_EQ(reader.getSamplesLeft(), 1);
}

TEST(Reader, SilencesSamplesThatAreNoSound) {
    const TempDir folder;
    EXPECT_EQ(readAll(folder.write("float.wav", wavFile(Signal{1.5f, NAN, -INFINITY, 1e30f}))),
              (Signal{1.5f, 0, 0, 0}));
}

TEST(Reader, ReducesFLACSamplesToSixteenBits) {
    const TempDir folder;
    const std::string wav = wavFile(Signal{-1, 0x7FFFFF / 8388608.0f, 0x1FF / 8388608.0f});
    const Signal expected{-32768 / 32767.0f, 1, 1 / 32767.0f};
    EXPECT_EQ(readAll(encode(folder, wav, "deep.FLAC", "-sample_fmt s32")), expected);

    // Bits 4 to 7 of this byte of the stream info are the low bits of the sample width less one.
    std::string content = readFile(folder.path("deep.FLAC"));
    content[21] = static_cast<char>((content[21] & 0x0F) | 0x30);
    EXPECT_EQ(failureToOpen(folder.write("odd.flac", content)),
              "Invalid bits per sample value in FLAC file.");
}

TEST(Reader, OpensNothingButTheLocalFileItself) {
    const TempDir folder;
    const std::string sound = encode(folder, wavFile(sine(440, 5000)), "sound.mp3");
    const std::string playlist =
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + sound + "\n#EXT-X-ENDLIST\n";
    // Opening a pipe would wait for a writer, and a device might never end.
    const std::string pipe = folder.path("pipe.mp3");
    const std::string flacPipe = folder.path("pipe.flac");
    for (const std::string& path : {pipe, flacPipe}) ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const std::pair<std::string, const char*> cases[] = {
        {"", "Path not set."},
        {folder.path("missing.mp3"), "File does not exist."},
        {"concat:" + sound, "File does not exist."},
        {"file:" + sound, "File does not exist."},
        {"pipe:0", "File does not exist."},
        {"http://127.0.0.1:1/sound.mp3", "File does not exist."},
        {folder.write("playlist.mp3", playlist), "Error opening file."},
        {folder.write("script.mp3", "ffconcat version 1.0\nfile sound.mp3\n"), "Error opening file."},
        {folder.write("empty.mp3", ""), "Error opening file."},
        {folder.write("text.wav", std::string(5000, 'x')), "Error opening file."},
        {folder.path(), "Error opening file."},
        {pipe, "Error opening file."},
        {"/dev/zero", "Error opening file."},
        {folder.path("missing.flac"), "Failed to open FLAC file."},
        {flacPipe, "Failed to open FLAC file."},
        {folder.write("empty.flac", ""), "Error initializing FLAC stream decoder."},
        {folder.write("foreign.flac", readFile(sound)), "Error initializing FLAC stream decoder."},
    };
    for (const auto& [path, text] : cases) EXPECT_EQ(failureToOpen(path), text) << path;
}

} // namespace
} // namespace xaudio
