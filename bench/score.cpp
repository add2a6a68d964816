// Building a score, writing its text and deriving its events: against the JSON library, and against a score
// ten times as long.

#include <array>

#include <malloc.h>

#include "bench/support/bench.h"
#include "scoreio/playback/eventwriter.h"
#include "support/scorebuilder.h"

namespace {

using namespace scoreio;

// The bytes on the heap for a record and its copy, while both live: a record brings no field map of its own.
template <class Record>
size_t heapBytesToBuildAndCopy() {
    const size_t before = mallinfo2().uordblks;
    const Record record;
    const Record copy = record;
    bench::keep(copy);
    return mallinfo2().uordblks - before;
}

constexpr int Tracks = 8;
constexpr int Bars = 200;
constexpr int Runs = 15;

// Two voices to a bar, so that the second is inserted between the beats of the first, as in an import.
void writeBar(fixtures::ScoreBuilder& builder, int bar) {
    const int64_t start = bar * Score::DefaultResolution;
    builder.at(start);
    for (int i = 0; i < 8; ++i) {
        Beat& beat = builder.play({52 + (bar + i) % 12, 59}, 8);
        if (i == 1) beat.addBendToNote(0, "bend", 2);
        if (i == 3) beat.addLinkToNote(1, "tie");
        if (i > 5) beat.addEffect("letRing");
    }
    builder.at(start, 1);
    for (const int key : {40, 47}) builder.play({key}, 2);
}

Score buildScore(int bars) {
    fixtures::ScoreBuilder builder;
    builder.bars(bars, "4/4", 96);
    for (int track = 0; track < Tracks; ++track) {
        builder.track();
        for (int bar = 0; bar < bars; ++bar) writeBar(builder, bar);
    }
    return builder.build();
}

// The worst order for an ordered insert: one stave for the whole piece, then the other.
Score buildStaveByStave(int bars) {
    Score score;
    for (int track = 0; track < Tracks; ++track) {
        std::vector<Beat> beats;
        for (const int stave : {0, 1}) {
            for (int i = 0; i < bars * 4; ++i) beats.push_back({.staveId = stave, .posTicks = i});
        }
        score.addTrack("standard", {});
        score.addPattern(track);
        score.addBeats(std::move(beats), track, 0);
    }
    return score;
}

EventMap eventsOf(Score& score) {
    EventMap map;
    EventWriter::write(score, map);
    return map;
}

// Ten short scores are timed against one long one, with all results kept, so that both sides work through
// the same amount of memory and the figure shows the algorithm and not the size of a cache.
void reportGrowth(const std::string& name, auto&& makeShort, auto&& makeLong) {
    const double ten = bench::seconds(
        [&] {
            std::array<decltype(makeShort(0)), 10> results;
            for (size_t i = 0; i < results.size(); ++i) results[i] = makeShort(i);
            bench::keep(results);
        },
        Runs);
    const double one = bench::seconds([&] { bench::keep(makeLong()); }, Runs);
    bench::report(name + ", 8 tracks of 200 bars", ten * 100, "ms");
    bench::report(name + ", ten times the bars", one / ten * 10, "x", bench::atMost(12));
}

} // namespace

int main() {
    // Left alone, the allocator keeps the pages of a short score from run to run and returns those of a long
    // one, so that only the long one would wait for the kernel to hand out fresh ones.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);

    const size_t recordBytes = heapBytesToBuildAndCopy<Note>() + heapBytesToBuildAndCopy<Bar>() +
                               heapBytesToBuildAndCopy<MixerItem>();
    bench::report("Building and copying a note, a bar and a mixer item: heap", recordBytes, "bytes",
                  bench::atMost(0));

    std::vector<Score> scores(10, buildScore(Bars));
    Score longScore = buildScore(10 * Bars);

    const nlohmann::json value = scores[0].serialize();
    const double dump = bench::seconds([&] { bench::keep(value.dump()); }, Runs);
    const double write = bench::seconds([&] { bench::keep(scores[0].str()); }, Runs);
    bench::report("Score text, time against the JSON library's dump", write / dump, "x", bench::atMost(1));

    reportGrowth(
        "Building a score", [](size_t) { return buildScore(Bars); }, [] { return buildScore(10 * Bars); });
    reportGrowth(
        "Building stave by stave", [](size_t) { return buildStaveByStave(Bars); },
        [] { return buildStaveByStave(10 * Bars); });
    reportGrowth(
        "Score text", [&](size_t i) { return scores[i].str(); }, [&] { return longScore.str(); });
    reportGrowth(
        "Events", [&](size_t i) { return eventsOf(scores[i]); }, [&] { return eventsOf(longScore); });
}
