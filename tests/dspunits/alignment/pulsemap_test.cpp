/*
 * Checks how chroma frames and a beat grid become pulses, and how a pulse map is stored and drawn.
 * A pulse spans the frames between two neighbouring beats, so three beats give two pulses. The
 * file and plot tests share Sample, a small map written by hand.
 */
#include "dspunits/alignment/pulsemap.h"

#include "dspunits/plot/bitmap.h"

#include "support/collector.h"
#include "support/tempdir.h"
#include "support/throwstext.h"

namespace {

using namespace dspunits;
using namespace fixtures;

TEST(PulseMap, AveragesTheChromaLateInEachBeat) {
    // One note whose level is the number of the frame.
    Chromogram chromogram({.firstNote = 60, .lastNote = 72, .maxFrames = 120});
    chromogram.initSampleRate(50, 44100);
    for (int frame = 0; frame < 120; ++frame) {
        Values notes(1280);
        // This is sub-bin 5 of note 62, at 10 * 62 + 5, which belongs to class 2.
        notes[625] = static_cast<float>(frame);
        chromogram.receive(notes);
    }
    // Frame 1 has level 1, so dividing by its chroma turns a result back into a mean frame number.
    const float perFrame = chromogram.chromaAt(1)[2];
    ASSERT_GT(perFrame, 0);

    BeatGrid grid;
    grid.beats = {{.frame = 100, .time = 2}, {.frame = 110, .time = 2.25f}, {.frame = 112, .time = 2.5f}};
    PulseMap map;
    map.create(chromogram, grid);
    ASSERT_EQ(map.pulses.size(), 2);
    EXPECT_EQ(map.pulses[0].frameCount, 10);
    EXPECT_EQ(map.pulses[0].duration, 0.25f);
    // 106.5 is the mean of frames 104 to 109, without the first four of the beat. Of frames 110
    // and 111 the later one counts.
    EXPECT_NEAR(map.pulses[0].chroma[2] / perFrame, 106.5, 1e-3);
    EXPECT_NEAR(map.pulses[1].chroma[2] / perFrame, 111, 1e-3);
    EXPECT_EQ(map.timeAt(1), 2.25f);
    for (const int index : {-1, 2})
        EXPECT_THAT([&] { map.timeAt(index); }, throwsText("Invalid pulse index"));

    // The second beat now comes before the first, which makes the duration negative.
    grid.beats[1].time = 1;
    EXPECT_THAT([&] { PulseMap().create(chromogram, grid); }, throwsText("Invalid pulse duration"));
}

const PulseMap Sample{.totalFrames = 9,
                      .pulses = {{0, 2, 0.5f, 1.5f, 3, {1}}, {1, 5, 2, 1, 2, {0, 1}}},
                      .regions = {{1, 2, 3, 4, 90}},
                      .lowestKey = 40,
                      .highestKey = 70};

TEST(PulseMap, SurvivesItsFileAndKeepsWhatATruncatedOneHolds) {
    const TempDir dir;
    Sample.writeToFile(dir.path("map"));
    const std::string bytes = readFile(dir.path("map"));
    EXPECT_EQ(bytes.size(), 28 + 2 * 80 + 28);
    // Pulses start at byte 24 and have their chroma 32 bytes in. These are the bytes of 1.0f,
    // lowest first, and the explicit length keeps the leading zeros.
    EXPECT_EQ(bytes.substr(24 + 32, 4), std::string("\0\0\x80\x3f", 4));

    PulseMap map;
    map.readFromFile(dir.path("map"));
    EXPECT_EQ(map.pulses, Sample.pulses);
    EXPECT_EQ(map.regions, Sample.regions);

    // Reading adds to the map. The 100 bytes hold one whole pulse of 80, so two pulses become
    // three, and the missing file adds none.
    map.readFromFile(dir.write("short", bytes.substr(0, 24 + 100)));
    map.readFromFile(dir.path("missing"));
    EXPECT_EQ(map.pulses.size(), 3);
    EXPECT_EQ(map.regions.size(), 1);
    EXPECT_EQ(std::tuple(map.totalFrames, map.lowestKey, map.highestKey), std::tuple(9, 40, 70));
}

TEST(PulseMap, PlotsEachPulseOverItsFrames) {
    const TempDir dir;
    Sample.plot(dir.path("map.bmp"), 0);
    const auto image = BMP_ReadFile(dir.path("map.bmp"));
    std::string lowestClass;
    for (int x = 0; x < image->width; ++x)
        lowestClass += BMP_GetPixelRGB(image.get(), x, 119).red ? '.' : '#';
    // The first pulse covers 3 frames from frame 2. The second has its level in the next class up.
    EXPECT_EQ(lowestClass, "..###....");
    EXPECT_THAT([&] { PulseMap().plot(dir.path("none.bmp"), 0); }, throwsText("Pulse map not inited"));
}

} // namespace
