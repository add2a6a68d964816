// The session functions that no JavaScript function reaches. What is heard is tested through the add-on.
#include "audio/audio.h"

#include <cstdlib>

#include <gmock/gmock.h>

#include "audio/errors.h"
#include "audio/players/playerbase.h"
#include "scoreio/model/score.h"
#include "support/bankwriter.h"
#include "support/tempdir.h"
#include "support/wav.h"

namespace {

using audio::AudioErr;

// Runs the call and hands back the AudioErr it throws, or None if it returns. An exception of
// another type passes through and fails the test.
AudioErr errorOf(auto&& call) {
    try {
        call();
        return AudioErr::None;
    } catch (AudioErr error) {
        return error;
    }
}

// Holds a session open for one test. The driver is set before init, and the destructor body closes
// the session before the members dir and score are destroyed.
class Session : public testing::Test {
protected:
    Session() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio::init(dir.write("a.sf2", fixtures::sineAndClickBank().toBytes()), "");
        // Three bars of 48 ticks and two seconds each.
        for (int index = 0; index < 3; ++index) score.addBar({.timeSig = "4/4"});
    }
    ~Session() override { audio::close(); }

    fixtures::TempDir dir;
    scoreio::Score score;
};

TEST_F(Session, DrivesPlayersOneByOne) {
    EXPECT_EQ(errorOf([&] { audio::addSynth(score); }), AudioErr::NoSync);
    EXPECT_EQ(errorOf([] { audio::play(1); }), AudioErr::NoOutput);
    EXPECT_EQ(errorOf([] { audio::pause(1); }), AudioErr::None);

    audio::initSession("", &score, nullptr);
    const std::string path = dir.write("a.wav", fixtures::wavFile(std::vector<float>(7 * 44100)));
    const uint32_t recording = audio::addPlayer(path);
    const uint32_t synth = audio::addSynth(score);
    EXPECT_EQ(synth, recording + 1);
    EXPECT_EQ(audio::getTotalTime(synth), 6);
    // Without an id the longest player counts: 7 s of recording against three bars of 2 s.
    EXPECT_EQ(audio::getTotalTime(), 7);
    EXPECT_EQ(audio::getTotalTime(path), 7);
    EXPECT_EQ(audio::getTotalTime(dir.path("none.wav")), 0);

    audio::seek(3, synth);
    // What is heard trails the synth's position of 3 s by 4368 frames, about 0.099 s.
    EXPECT_DOUBLE_EQ(audio::getPlaybackTime(), 3 - 4368.0 / 44100);
    EXPECT_LT(audio::getPlaybackTime(recording), 0);

    EXPECT_EQ(audio::playerWithId(synth)->getType(), audio::PlayerType::Score);
    audio::removePlayer(synth);
    EXPECT_EQ(audio::playerWithId(synth), nullptr);
    EXPECT_EQ(audio::getPlaybackTime(), 0);
    EXPECT_EQ(audio::getPlaybackTime(synth), -1);
    EXPECT_EQ(errorOf([&] { audio::setLoop(1, 2, synth); }), AudioErr::PID);
}

TEST_F(Session, CountsFromTheNextBarWithinASixteenthOfIt) {
    audio::initSession("", &score, nullptr);
    // The bars still count once the score is emptied, so the position rests on what the session
    // took from it at the start.
    score = {};
    // Bars start at ticks 0, 48 and 96, and a sixteenth of one is 3 ticks. Tick 92 is 4 short of
    // 96 and still counts from 48, giving 44; tick 94 is 2 short and gives -2.
    for (const auto& [tick, fromBar] : {std::pair{50.0, 2.0}, {92.0, 44.0}, {94.0, -2.0}, {130.0, 34.0}}) {
        audio::seekAll(tick / 24 + 0.055 + 4368.0 / 44100);
        EXPECT_NEAR(audio::getPosTicksFromBarStart(), fromBar, 0.001);
    }
}

} // namespace
