// Files give lyrics as running text. Each beat with notes takes the next syllable of every verse, and each
// pass through a bar then becomes one line of the track's lyrics.
#include "scoreio/formats/readerbase.h"
#include "utils/syllables.h"

namespace scoreio {

// Each call adds one more verse to the track, and the order of the calls decides on which pass
// through a bar a verse is sung.
void ReaderBase::addLyrics(const std::string& text, int track, int barOffset) {
    if (track < 0) return;
    std::vector<Verse>& verses = trackLyrics[track];
    requireReadable(verses.size() < MaxLyricsLines);
    Verse& verse = verses.emplace_back();
    verse.barOffset = barOffset;
    keepText(text.size());
    utils::splitLyrics(text, verse.words);
}

// The cursor of a verse only moves forward, so its words go out in the order of the calls.
void ReaderBase::matchNextBeatWithLyrics(int track, int bar, int64_t posTicks, int64_t durTicks) {
    const auto found = trackLyrics.find(track);
    if (found == trackLyrics.end()) return;

    for (int index = 0; index < std::ssize(found->second); ++index) {
        Verse& verse = found->second[index];
        // A verse that starts later keeps its words: with an offset of 2, bars 0 and 1 take none.
        if (verse.barOffset > bar || verse.cursor >= verse.words.size()) continue;
        std::string& word = verse.words[verse.cursor++];
        std::vector<Syllable>& syllables = barLyrics[{bar, index, track}];
        // A grace note shares the position of its beat, so their words "la" and "di" become one
        // syllable, "la di".
        if (!syllables.empty() && syllables.back().posTicks == posTicks) {
            syllables.back().text += ' ' + word;
        } else {
            syllables.push_back({std::move(word), posTicks, durTicks});
        }
    }
}

void ReaderBase::placeLyrics(const PlayedBar& played, int64_t posTicks) {
    // Keys sort by bar, pass and track, so pass 1 of bar 4 runs from {4, 1, 0} up to {4, 2, 0},
    // over all tracks. A pass without a verse adds nothing.
    const auto end = barLyrics.lower_bound({played.bar, played.pass + 1, 0});
    for (auto entry = barLyrics.lower_bound({played.bar, played.pass, 0}); entry != end; ++entry) {
        const int track = std::get<2>(entry->first);
        for (const Syllable& syllable : entry->second) {
            const bool isLast = &syllable == &entry->second.back();
            addWordToLyricsTrack(track, syllable.text, posTicks + syllable.posTicks, syllable.durTicks,
                                 isLast);
        }
    }
}

void ReaderBase::addWordToLyricsTrack(int lyricsTrack, const std::string& text, int64_t posTicks,
                                      int64_t durTicks, bool lastWord) {
    std::vector<LyricsLine>& lines = score->lyrics[lyricsTrack].lines;
    // A line stays open for further words until it has a length.
    if (lines.empty() || lines.back().durTicks > 0) lines.emplace_back().posTicks = posTicks;
    LyricsLine& line = lines.back();

    copies.spend(text.size() + (lastWord ? line.words.size() : 0));
    LyricsWord& added = line.words.emplace_back();
    added.text = text;
    added.offsetTicks = posTicks - line.posTicks;
    if (!lastWord) return;

    // Words at 0 and 480, the last one 480 long, make a line of 960 and get the positions 0 and
    // 0.5.
    line.durTicks = added.offsetTicks + durTicks;
    // Without a length there is nothing to divide by, and the line stays open for the words that
    // come next.
    if (line.durTicks == 0) return;
    for (LyricsWord& word : line.words) {
        word.posPct =
            static_cast<float>(static_cast<double>(word.offsetTicks) / static_cast<double>(line.durTicks));
    }
}

} // namespace scoreio
