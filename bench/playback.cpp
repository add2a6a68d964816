// How long the audio callback takes in the hardest ordinary case: a dense score, the metronome and an MP3
// slowed down, looping a passage.

#include <cstdlib>

#include "audio/output.h"
#include "audio/players/player.h"
#include "audio/players/synth.h"
#include "bench/support/bench.h"
#include "bench/support/densescore.h"
#include "support/signals.h"
#include "support/tempdir.h"
#include "xaudio/encoder.h"

namespace {

// Renders a score and a noise recording through one audio output by calling its processing
// function directly, and times each call. The recording is written once, then playback is repeated
// with a fresh output and fresh players, so that a given index meets the same work in each run.
// The runs share one list of times, which may be sorted only after the last of them, because until
// then the index ties a time to its callback.
constexpr int Rate = 44100;
constexpr int Bars = 20;
// A bar of the score lasts two seconds, so 20 bars take 40 seconds, and the recording is made
// equally long.
constexpr int Seconds = 2 * Bars;
constexpr size_t Callbacks = 4000;
constexpr int Runs = 3;

audio::Players makePlayers(const std::string& recording) {
    scoreio::Score score = bench::denseScore(Bars);
    const auto bank = std::make_shared<const audio::SoundBank>(bench::RealBank);
    const auto sync = std::make_shared<const audio::Sync>(score.getDefaultSync());
    audio::Players players{std::make_shared<audio::Player>(recording)};
    for (const auto& events : {score.getEventMap(), score.getMetronomeMap(76, 77)}) {
        players.push_back(std::make_shared<audio::Synth>(events, score.mixer.tracks, sync, bank, Rate));
    }
    return players;
}

// Every run does the same work in the same callback, so the shortest time of each is the least disturbed.
void timeCallbacks(const std::string& recording, std::vector<double>& times) {
    std::mutex mutex;
    audio::Output output(Rate, "", mutex);
    for (const auto& player : makePlayers(recording)) {
        output.addPlayer(player);
        player->setLatencySamples(audio::Stretcher::getLatencySamples());
        player->setSpeed(audio::Speed(0.75));
        player->setLoopStart(Seconds - 8.3);
        player->setLoopEnd(Seconds - 0.3);
        player->play();
    }
    std::vector<float> block(audio::Output::BlockFrames * audio::OutputChannels);
    for (double& time : times)
        time = std::min(time, bench::seconds([&] { output.processSamples(block); }, 1));
}

} // namespace

int main() {
    const fixtures::TempDir dir;
    const std::string recording = dir.path("noise.mp3");
    xaudio::Encoder(recording, {}).writeSamples(fixtures::noise(2 * Seconds * Rate).data(), Seconds * Rate);

    // SDL reads this variable when its audio starts, so it must be set before initPlatform. The
    // dummy driver needs no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio::Output::initPlatform();
    std::vector<double> times(Callbacks, std::numeric_limits<double>::max());
    for (int run = 0; run < Runs; ++run) timeCallbacks(recording, times);
    audio::Output::quitPlatform();

    std::ranges::sort(times);
    constexpr double BlockMilliseconds = 1000.0 * audio::Output::BlockFrames / Rate;
    bench::report("audio callback, median", 1000 * times[Callbacks / 2], "ms");
    // Of 4000 sorted times this takes index 3996, which leaves out the three slowest. The limit is
    // a tenth of the time that a block takes to play.
    bench::report("audio callback, 99.9th percentile", 1000 * times[Callbacks * 999 / 1000], "ms",
                  bench::atMost(BlockMilliseconds / 10));
}
