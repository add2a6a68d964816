// GPXReader: the master bars with their tempos, and the bars of each staff.

#include "scoreio/formats/gpif/gpxreader.h"

#include <algorithm>
#include <utility>

#include "scoreio/formats/names.h"
#include "scoreio/formats/xml.h"

namespace scoreio {
namespace {

constexpr Named<DirectionType> Directions[] = {
    {"Coda", DirectionType::Coda},
    {"DoubleCoda", DirectionType::DoubleCoda},
    {"Segno", DirectionType::Segno},
    {"SegnoSegno", DirectionType::SegnoSegno},
    {"DaCoda", DirectionType::DaCoda},
    {"DaDoubleCoda", DirectionType::DaDoubleCoda},
    {"Fine", DirectionType::Fine},
    {"DaCapo", DirectionType::DaCapo},
    {"DaSegno", DirectionType::DaSegno},
    {"DaSegnoSegno", DirectionType::DaSegnoSegno},
    {"DaCapoAlCoda", DirectionType::DaCapoAlCoda},
    {"DaCapoAlDoubleCoda", DirectionType::DaCapoAlDoubleCoda},
    {"DaCapoAlFine", DirectionType::DaCapoAlFine},
    {"DaSegnoAlCoda", DirectionType::DaSegnoAlCoda},
    {"DaSegnoAlDoubleCoda", DirectionType::DaSegnoAlDoubleCoda},
    {"DaSegnoAlFine", DirectionType::DaSegnoAlFine},
    {"DaSegnoSegnoAlCoda", DirectionType::DaSegnoSegnoAlCoda},
    {"DaSegnoSegnoAlDoubleCoda", DirectionType::DaSegnoSegnoAlDoubleCoda},
    {"DaSegnoSegnoAlFine", DirectionType::DaSegnoSegnoAlFine},
};

constexpr Named<const char*> Clefs[] = {{"G2", "treble"}, {"C3", "alto"}, {"C4", "tenor"}, {"F4", "bass"}};

// Both are copied to every bar that is played.
constexpr size_t MaxTimeSigLength = 32;
constexpr size_t MaxEndings = 100;

// The note that a tempo counts, in quarter notes: eighth, quarter, dotted quarter, half and dotted half.
float tempoUnitLength(int unit) {
    // Units count from 1. An unknown unit is taken as a quarter note, which leaves the tempo as it
    // is written.
    constexpr float Lengths[] = {0.5, 1, 1.5, 2, 3};
    return unit >= 1 && unit <= std::ssize(Lengths) ? Lengths[unit - 1] : 1;
}

// Looks for the note value anywhere in the name, so names that differ only in the rest give the
// same feel. 0 means none.
int tripletFeelOf(const std::string& name) {
    if (name.find("16th") != std::string::npos) return 16;
    return name.find("8th") != std::string::npos ? 8 : 0;
}

// A bar played twice has count 2 in the file and gets repeatCount 1. Without an end mark,
// repeatCount is not touched. altCount repeats the length of altEndings and has to change with it.
void readRepeats(const pugi::xml_node& masterBar, Bar& bar) {
    const auto repeat = masterBar.child("Repeat");
    bar.repeatStart = isTrue(repeat.attribute("start"));
    // The file counts the passes, the score the jumps back.
    if (isTrue(repeat.attribute("end")))
        bar.repeatCount = std::max(repeat.attribute("count").as_int(), 0) - 1;
    bar.altEndings = intsOf(masterBar.child("AlternateEndings"));
    requireReadable(bar.altEndings.size() <= MaxEndings);
    bar.altCount = static_cast<int>(bar.altEndings.size());
}

// The id of the Bar that a simile mark stands for. The earlier rows are resolved already, so one step back
// follows a whole chain of marks.
int repeatedBar(const std::vector<std::vector<int>>& earlierRows, size_t column, const pugi::xml_node& mark) {
    // With five earlier rows, a "Simple" mark takes row 4 and any other mark row 3. The distance
    // is cut to the rows there are, so a two-bar mark in the second bar takes row 0. There must be
    // at least one earlier row, which the caller ensures. The result is -1 if that row has no such
    // column.
    const size_t distance = textOf(mark) == "Simple" ? 1 : 2;
    const auto& row = earlierRows[earlierRows.size() - std::min(distance, earlierRows.size())];
    return column < row.size() ? row[column] : -1;
}

} // namespace

// Directions are recorded under index before the bar itself is added, so index has to be the place
// that the bar will get in the list.
void GPXReader::readMasterBar(const pugi::xml_node& masterBar, int index) {
    Bar bar;
    bar.timeSig = textOf(masterBar.child("Time"));
    requireReadable(bar.timeSig.size() <= MaxTimeSigLength);
    bar.section = textOf(masterBar.child("Section").child("Text"));
    bar.letter = textOf(masterBar.child("Section").child("Letter"));
    // Without a signature the bar keeps its default key. Any mode other than "Major" is read as
    // minor.
    if (const auto signature = masterBar.child("Key"))
        bar.key = {intOf(signature.child("AccidentalCount")),
                   textOf(signature.child("Mode")) == "Major" ? "" : "m"};
    bar.tripletFeel = tripletFeelOf(textOf(masterBar.child("TripletFeel")));
    for (const auto& direction : elementsOf(masterBar.child("Directions")))
        readDirection(textOf(direction), index);
    readRepeats(masterBar, bar);
    addBar(std::move(bar));
}

void GPXReader::readDirection(const std::string& name, int bar) {
    addDirection(lookUp(Directions, name).value_or(DirectionType::None), bar);
}

// Sets the tempo of a bar that is already in the list, so the master bars have to be read first;
// an automation for a bar outside the list is dropped.
void GPXReader::readAutomation(const pugi::xml_node& automation) {
    if (textOf(automation.child("Type")) != "Tempo") return;
    const int bar = intOf(automation.child("Bar"));
    const auto value = intsOf(automation.child("Value"));
    if (bar < 0 || bar >= std::ssize(bars) || value.empty() || value[0] <= 0) return;
    // The score counts quarter notes: the value "90 3" is 90 dotted quarters, so 90 * 1.5 = 135. A
    // later automation for the same bar replaces this one.
    bars[bar].bpm = static_cast<float>(value[0]) * (value.size() > 1 ? tempoUnitLength(value[1]) : 1);
}

// The order of the steps matters: simile marks are resolved first, then the beats are counted and
// checked against the ceiling, and only then is any beat built.
void GPXReader::readStaffBars(const std::vector<pugi::xml_node>& masterBars, utils::Worker* worker) {
    // A master bar lists one Bar for each staff of each track.
    std::vector<StaffBar> columns;
    // The ids of a master bar follow this order. Two tracks with two staves and one give the
    // columns (0,0), (0,1) and (1,0), so the third id belongs to track 1.
    for (int track = 0; track < score->getTrackCount(); ++track)
        for (int staff = 0; staff < score->getStaveCount(track); ++staff) columns.push_back({track, staff});
    const auto rows = staffBarIds(masterBars, columns.size());
    beats.reserve(countBeats(rows));

    const auto total = static_cast<double>(barNodes.size());
    double done = 0;
    for (int index = 0; const auto& ids : rows) {
        for (size_t column = 0; column < ids.size(); ++column) {
            // A column keeps its track and staff throughout; only the master bar moves on.
            columns[column].masterBar = index;
            readBar(barNodes.visit(ids[column], visited), columns[column]);

            if (!worker) continue;
            // A cancelled read stops here and leaves the score partly filled.
            if (worker->isCancelled()) return;
            // Several master bars may name the same Bar.
            worker->setProgress(++done < total ? done / total : 1);
        }
        ++index;
    }
}

std::vector<std::vector<int>> GPXReader::staffBarIds(const std::vector<pugi::xml_node>& masterBars,
                                                     size_t columns) {
    std::vector<std::vector<int>> rows;
    for (int index = 0; const auto& masterBar : masterBars) {
        auto ids = intsOf(masterBar.child("Bars"));
        // Surplus ids have no staff to go to. A row may be shorter than the columns but never
        // longer, which keeps the index into columns valid in readStaffBars.
        ids.resize(std::min(ids.size(), columns));
        for (size_t column = 0; column < ids.size(); ++column) {
            const auto mark = barNodes.visit(ids[column], visited).child("SimileMark");
            // A mark in the first master bar has nothing to repeat and keeps its own Bar.
            // Otherwise the id is replaced, so Bar 7 followed by two "Simple" marks gives 7, 7, 7.
            if (mark && index > 0) ids[column] = repeatedBar(rows, column, mark);
        }
        rows.push_back(std::move(ids));
        ++index;
    }
    return rows;
}

size_t GPXReader::countBeats(const std::vector<std::vector<int>>& rows) {
    // Every id in a voice becomes a beat, so a document that would pass the ceiling is refused before one is
    // built.
    size_t count = 0;
    for (const auto& ids : rows) {
        for (const int id : ids) {
            for (const int voiceId : intsOf(barNodes.visit(id, visited).child("Voices"))) {
                if (voiceId < 0) continue;
                // Beats count each time they are played from a row, not once per Bar: a Bar of 8
                // beats named by ten master bars adds 80.
                count += intsOf(voiceNodes.visit(voiceId, visited).child("Beats")).size();
                // Checked after each voice, so counting stops soon after the ceiling is passed.
                requireReadable(count <= MaxBeats);
            }
        }
    }
    return count;
}

void GPXReader::readBar(const pugi::xml_node& bar, const StaffBar& place) {
    readClef(bar, place);
    int voice = 0;
    for (const int voiceId : intsOf(bar.child("Voices"))) {
        // A negative id is an empty slot and does not use up a voice number: "-1 4 -1 7" gives
        // voices 0 and 1. countBeats skips the same slots, so that the two agree.
        if (voiceId < 0) continue;
        for (const int beatId : intsOf(voiceNodes.visit(voiceId, visited).child("Beats")))
            readBeat(beatNodes.visit(beatId, visited), place, voice);
        ++voice;
    }
}

void GPXReader::readClef(const pugi::xml_node& bar, const StaffBar& place) {
    // A missing or unknown clef is also read as percussion.
    const auto* type = lookUp(Clefs, textOf(bar.child("Clef"))).value_or("percussion");
    const auto ottava = textOf(bar.child("Ottavia"));
    // Paid for before the clef is stored, and again for each master bar that names the same Bar.
    kept.spend(sizeof(Clef) + ottava.size());
    score->addClef({type, place.masterBar, ottava}, place.track, place.staff);
}

} // namespace scoreio
