#pragma once

// The repeat signs and jumps of an imported piece, which decide the order in which its bars are played.

#include <vector>

namespace scoreio {

enum class DirectionType {
    None,
    Coda,
    DoubleCoda,
    Segno,
    SegnoSegno,
    DaCoda,
    DaDoubleCoda,
    Start, // The beginning of the piece, where the Da Capo jumps lead.
    Fine,
    DaCapo,
    DaSegno,
    DaSegnoSegno,
    DaCapoAlCoda,
    DaCapoAlDoubleCoda,
    DaCapoAlFine,
    DaSegnoAlCoda,
    DaSegnoAlDoubleCoda,
    DaSegnoAlFine,
    DaSegnoSegnoAlCoda,
    DaSegnoSegnoAlDoubleCoda,
    DaSegnoSegnoAlFine,
};

struct Direction {
    DirectionType type = DirectionType::None;
    int bar = 0;
    bool active = true;
    // The sign that a jump leads to.
    DirectionType jumpTarget = DirectionType::None;
    // The sign that only takes effect once this jump has been taken.
    DirectionType alTarget = DirectionType::None;
};

struct Repeat {
    enum class Type { Start, Ending, End };

    Type type = Type::Start;
    int bar = 0;
    // Passes still to take, and their number at the outset.
    int remaining = 0;
    int total = 0;
    std::vector<int> endings{};
};

} // namespace scoreio
