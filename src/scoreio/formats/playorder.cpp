// The order in which the written bars are played. Stored sync points count in the ticks of this order, so it
// must not change, not even where other programs read the same signs differently.
#include <algorithm>
#include <array>

#include "scoreio/formats/readerbase.h"

namespace scoreio {
namespace {

using enum DirectionType;

// One row per written sign: the sign is stored as the plain `jump`, goes to `target`, and wakes
// the signs of type `alTarget`. A DaCapoAlCoda thus becomes a DaCapo to Start that wakes DaCoda.
struct JumpRule {
    DirectionType written;
    DirectionType jump;
    DirectionType target;
    DirectionType alTarget;
};

constexpr auto JumpRules = std::to_array<JumpRule>({
    {DaCoda, DaCoda, Coda, None},
    {DaDoubleCoda, DaDoubleCoda, DoubleCoda, None},
    {DaCapo, DaCapo, Start, None},
    {DaCapoAlCoda, DaCapo, Start, DaCoda},
    {DaCapoAlDoubleCoda, DaCapo, Start, DaDoubleCoda},
    {DaCapoAlFine, DaCapo, Start, Fine},
    {DaSegno, DaSegno, Segno, None},
    {DaSegnoAlCoda, DaSegno, Segno, DaCoda},
    {DaSegnoAlDoubleCoda, DaSegno, Segno, DaDoubleCoda},
    {DaSegnoAlFine, DaSegno, Segno, Fine},
    {DaSegnoSegno, DaSegnoSegno, SegnoSegno, None},
    {DaSegnoSegnoAlCoda, DaSegnoSegno, SegnoSegno, DaCoda},
    {DaSegnoSegnoAlDoubleCoda, DaSegnoSegno, SegnoSegno, DaDoubleCoda},
    {DaSegnoSegnoAlFine, DaSegnoSegno, SegnoSegno, Fine},
});

// Gives the first match in list order, or null. The pointer leads into the vector, so it must not
// be kept across an insertion.
const Direction* findDirection(const std::vector<Direction>& directions, DirectionType type) {
    const auto found = std::ranges::find(directions, type, &Direction::type);
    return found == directions.end() ? nullptr : &*found;
}

// A sign that an "al" jump names waits for that jump, and a Dal Segno Segno waits for the Dal Segno.
void activate(std::vector<Direction>& directions) {
    const bool hasSegno = findDirection(directions, Segno) != nullptr;
    for (Direction& direction : directions) {
        // With a DaSegnoAlCoda at bar 20 and a DaCoda at bar 10, the first pass plays through bar
        // 10 and the pass after the jump leaves from there. A Fine that no jump names is active
        // from the beginning.
        const bool named =
            std::ranges::find(directions, direction.type, &Direction::alTarget) != directions.end();
        const bool followsSegno = hasSegno && direction.jumpTarget == SegnoSegno;
        direction.active = !named && !followsSegno;
    }
}

// The repeat signs that bear on one bar.
struct BarSigns {
    Repeat* ending = nullptr;
    // The nearest start at or before the bar, and the nearest end at or after it.
    const Repeat* start = nullptr;
    Repeat* end = nullptr;
};

// The result points into `repeats`, so that list must not grow while the signs are in use. The bar
// of each repeat serves as an index and has to be below `barCount`.
std::vector<BarSigns> signsByBar(std::vector<Repeat>& repeats, size_t barCount) {
    std::vector<BarSigns> signs(barCount);
    for (Repeat& repeat : repeats) {
        BarSigns& at = signs[repeat.bar];
        if (repeat.type == Repeat::Type::Start) at.start = &repeat;
        if (repeat.type == Repeat::Type::Ending) at.ending = &repeat;
        if (repeat.type == Repeat::Type::End) at.end = &repeat;
    }
    // One loop fills both ways: `start` is carried forward, `end` backward. With four bars, a
    // Start at 1 and an End at 2, bars 1 to 3 get the start and bars 0 to 2 the end. An ending
    // stays on its own bar.
    for (size_t bar = 1; bar < barCount; ++bar) {
        if (!signs[bar].start) signs[bar].start = signs[bar - 1].start;
        const size_t back = barCount - 1 - bar;
        if (!signs[back].end) signs[back].end = signs[back + 1].end;
    }
    return signs;
}

// An End with a count of 1 sends the walk back once, so its bars are heard twice; the second time
// no pass is left and the walk goes on.
bool takePass(Repeat& repeat) {
    if (repeat.remaining <= 0) return false;
    --repeat.remaining;
    return true;
}

void restorePasses(std::vector<Repeat>& repeats, int firstBar, int lastBar) {
    for (Repeat& repeat : repeats) {
        if (repeat.bar >= firstBar && repeat.bar <= lastBar) repeat.remaining = repeat.total;
    }
}

} // namespace

void ReaderBase::addDirection(DirectionType type, int bar, DirectionType alType) {
    requireReadable(directions.size() < MaxDirections);
    Direction direction{.type = type, .bar = bar, .alTarget = alType};
    // A sign without a row is kept as it was given. A DaCapo passed with Fine as `alType` keeps
    // it, because its row names none, and so ends up the same as a DaCapoAlFine.
    if (const auto* rule = std::ranges::find(JumpRules, type, &JumpRule::written); rule != JumpRules.end()) {
        direction.type = rule->jump;
        direction.jumpTarget = rule->target;
        if (rule->alTarget != None) direction.alTarget = rule->alTarget;
    }
    directions.push_back(direction);
    // Start is no written sign, so the first jump that needs it adds it to the list for
    // findDirection to find.
    if (direction.jumpTarget == Start && !findDirection(directions, Start)) {
        directions.insert(directions.begin(), {.type = Start});
    }
}

void ReaderBase::repeatStart(int bar) {
    // A second start inside an open repeat is dropped, so the first one is where the repeat goes
    // back to.
    if (inRepeat) return;
    inRepeat = true;
    hasRepeatStart = true;
    repeats.push_back({.type = Repeat::Type::Start, .bar = bar});
    startNewPattern();
}

void ReaderBase::repeatAlt(int count, int bar, std::vector<int> endings) {
    repeats.push_back({Repeat::Type::Ending, bar, count, count, std::move(endings)});
}

void ReaderBase::repeatEnd(int count, int bar, bool lastBar) {
    if (!hasRepeatStart) {
        // An end without a start repeats the piece from its beginning.
        repeats.insert(repeats.begin(), {.type = Repeat::Type::Start});
        hasRepeatStart = true;
        inRepeat = true;
    }
    if (count < 1) return;
    repeats.push_back({Repeat::Type::End, bar, count, count});
    if (!lastBar) startNewPattern();
    inRepeat = false;
}

// The walk uses up `remaining` in `repeats` and does not refill it at the end, so a second call
// would find spent repeats.
std::vector<ReaderBase::PlayedBar> ReaderBase::findPlayOrder() {
    const std::vector<BarSigns> signs = signsByBar(repeats, bars.size());
    std::vector<int> passes(bars.size());
    std::vector<PlayedBar> order;
    Budget steps(bars.size() + MaxRepeatedBars);
    activate(directions);
    // While bars are read this flag tells that a repeat is open; from here on it tells that the
    // walk has gone back and is playing a repeat again.
    inRepeat = false;

    for (int bar = 0; bar >= 0 && bar < std::ssize(bars);) {
        steps.spend(1);
        const auto& [ending, start, end] = signs[bar];
        // The test itself spends a pass of the ending when one is left. A spent ending with no end
        // at or after it is played all the same, as there is no repeat to leave.
        if (ending && !takePass(*ending) && end) {
            // An ending that is used up is skipped together with the rest of its repeat.
            inRepeat = takePass(*end);
            if (!inRepeat) {
                bar = end->bar + 1;
            } else if (start) {
                bar = start->bar;
            }
            continue;
        }

        order.push_back({bar, passes[bar]++});
        if (end && end->bar == bar) {
            // A jump back leaves `inRepeat` set until an End has no pass left.
            inRepeat = takePass(*end) && start;
            if (inRepeat) {
                bar = start->bar;
                continue;
            }
        }

        // Directions wait while a repeat is being played again, so a jump at the End's bar is
        // taken after the last pass and not before.
        const int target = inRepeat ? NoJump : getTargetBarIndexOfDirectionsAt(bar);
        if (target == NoJump) {
            ++bar;
            continue;
        }
        if (target < 0 || target >= std::ssize(bars)) break;
        copies.spend(bars.size());
        // Going back makes the repeats between the target and this bar count afresh. For a jump
        // forward, say from bar 10 to bar 20, the range is empty and nothing is refilled.
        restorePasses(repeats, target, bar);
        std::fill(passes.begin() + target, passes.end(), 0);
        bar = target;
    }
    return order;
}

int ReaderBase::getTargetBarIndexOfDirectionsAt(int bar) {
    for (Direction& direction : directions) {
        if (direction.bar != bar || !direction.active) continue;
        if (direction.type == Fine) return EndOfPiece;
        if (direction.jumpTarget == None) continue;

        copies.spend(directions.size());
        // A jump is taken once, which keeps a Da Capo from going round forever; it can act again
        // only if another jump wakes it.
        direction.active = false;
        for (Direction& other : directions) {
            const bool followsSegno = direction.jumpTarget == Segno && other.jumpTarget == SegnoSegno;
            if (other.type == direction.alTarget || followsSegno) other.active = true;
        }
        // If the target is not written in the piece, the search goes on with the next direction at
        // this bar.
        if (const Direction* target = findDirection(directions, direction.jumpTarget)) return target->bar;
    }
    return NoJump;
}

} // namespace scoreio
