/*
 * Drives Encoder through odd block lengths, extreme samples, repeated closing and refused
 * settings, reading the results back with Reader or as raw bytes.
 */
#include "xaudio/encoder.h"

#include "recordings.h"

namespace xaudio {
namespace {

using namespace fixtures;

TEST(Encoder, TakesBlocksOfAnyLengthAndLevel) {
    const TempDir folder;
    const std::string path = folder.path("out.mp3");
    {
        Encoder encoder(path, {.channels = 1, .inputSampleRate = 16000, .outputSampleRate = 16000});
        encoder.writeSamples(sine(440, 1).data(), 1);
        encoder.writeSamples(noise(100000).data(), 100000);
        encoder.writeSamples(noise(5000, 1e30f).data(), 5000);
        encoder.writeSamples(Signal(5000, NAN).data(), 5000);
    }
    // The blocks add up to 1 + 100000 + 5000 + 5000 samples, so neither the huge values nor the
    // NaNs cost any length.
    EXPECT_EQ(readAll(path).size(), 110001);
}

TEST(Encoder, ClosesBeforeAnyWriteAndRefusesOneAfterwards) {
    const TempDir folder;
    Encoder encoder(folder.path("out.mp3"), {});
    encoder.close();
    encoder.close();
    EXPECT_EQ(failureOf([&] { encoder.writeSamples(noise(2).data(), 1); }), "Error writing MP3 file.");
}

TEST(Encoder, LeavesTheFileAloneWhenTheSettingsAreRefused) {
    const TempDir folder;
    const std::string path = folder.write("out.mp3", "earlier");
    for (const EncoderParams params : {EncoderParams{.channels = 3}, {.inputSampleRate = 0}}) {
        EXPECT_EQ(failureOf([&] { Encoder(path, params); }), "Error initializing MP3 encoder.");
    }
    // The old text survives only if the settings are refused before the file is opened for
    // writing.
    EXPECT_EQ(readFile(path), "earlier");
}

} // namespace
} // namespace xaudio
