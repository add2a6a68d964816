// The synthesiser against fluidsynth, on the same notes and bank.

#include <cstdlib>
#include <map>

#include "audio/players/synth.h"
#include "bench/support/bench.h"
#include "bench/support/densescore.h"
#include "support/tempdir.h"

namespace {

// Renders one dense score twice: in this process through the synthesiser, and in a fluidsynth
// process that reads the same events from a MIDI file built here. The bank for the synthesiser is
// loaded before its clock starts. The other side cannot be split that way, so a second run with a
// song that has no tracks measures its fixed cost, which is then subtracted.
constexpr int Bars = 30;
constexpr int Rate = 44100;
constexpr size_t BlockFrames = 2048;

// Keeps the low eight bits of each value, so callers can pass shifted numbers without masking
// them: a size of 300 becomes 0, 0, 1, 44 in chunk.
std::string bytes(std::initializer_list<int64_t> values) {
    return {values.begin(), values.end()};
}

std::string chunk(const std::string& id, const std::string& body) {
    const auto size = std::ssize(body);
    return id + bytes({size >> 24, size >> 16, size >> 8, size}) + body;
}

// A MIDI file with a channel for each track, at the format's default tempo of 120.
std::string midiFile(const scoreio::EventMap& map) {
    constexpr int NoteOff = 0x80;
    constexpr int NoteOn = 0x90;
    constexpr int ProgramChange = 0xc0;
    // Sorts the messages of all tracks by tick. Messages on one tick keep the order in which they
    // were added, so a program change comes before its channel's first note.
    std::multimap<int64_t, std::string> messages;
    for (int channel = 0; const auto& track : map.tracks) {
        messages.emplace(0, bytes({ProgramChange + channel, track.events.front().midiPreset - 1}));
        for (const auto& event : track.events) {
            messages.emplace(event.posTicks, bytes({NoteOn + channel, event.key, event.velocity}));
            messages.emplace(event.posTicks + event.durTicks, bytes({NoteOff + channel, event.key, 0}));
        }
        ++channel;
    }

    std::string track;
    // MIDI stores the ticks since the previous message, not absolute ones: messages at 0, 0 and 24
    // get 0, 0 and 24, and one at 30 gets 6. A one-byte pause has to stay below 128.
    int64_t last = 0;
    // The score is dense enough for every pause to fit in one byte.
    for (const auto& [tick, message] : messages) track += bytes({tick - std::exchange(last, tick)}) + message;
    const std::string endOfTrack = bytes({0, 0xff, 0x2f, 0});
    // The header says format 0, one track, and the ticks in a quarter note, whose upper byte is
    // fixed at 0, so a quarter may have at most 255 ticks.
    return chunk("MThd", bytes({0, 0, 0, 1, 0, map.resolution / 4})) + chunk("MTrk", track + endOfTrack);
}

double fluidsynthSeconds(const scoreio::EventMap& events) {
    const fixtures::TempDir dir;
    const std::string command = "fluidsynth -niq -R0 -C0 -T raw -O float -F /dev/null -f " +
                                dir.write("linear", "interp 1\n") + " " + bench::RealBank + " " +
                                dir.write("song.mid", midiFile(events));
    return bench::seconds(
        [&] {
            if (std::system(command.c_str()) != 0) std::exit(EXIT_FAILURE);
        },
        3);
}

} // namespace

int main() {
    auto score = bench::denseScore(Bars);
    const auto events = score.getEventMap();
    const auto sync = std::make_shared<const audio::Sync>(score.getDefaultSync());
    const auto bank = std::make_shared<const audio::SoundBank>(bench::RealBank);

    const double ours = bench::seconds([&] {
        audio::Synth synth(events, {}, sync, bank, Rate);
        synth.play();
        std::vector<float> block(BlockFrames * audio::OutputChannels);
        while (synth.getSamplePos() < synth.getTotalSamples()) {
            std::ranges::fill(block, 0);
            synth.processSamples(block);
            bench::keep(block);
        }
    });
    // Starting and loading the bank are no part of rendering.
    const double theirs = fluidsynthSeconds(*events) - fluidsynthSeconds({.resolution = events->resolution});

    bench::report("Synthesiser, 100 voices: speed over real time", sync->getTotalTime() / ours, "x");
    bench::report("Synthesiser, 100 voices: speed over fluidsynth, linear, no effects", theirs / ours, "x",
                  bench::atLeast(2));
}
