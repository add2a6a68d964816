#include "scoreio/model/track.h"

#include <algorithm>

namespace scoreio {
namespace {

// The low B of a seven-string guitar. Anything tuned below it is a bass.
constexpr int LowestTrebleString = 35;

const char* clefFor(const std::vector<int>& tuning) {
    if (tuning.empty()) return "percussion";
    return tuning.front() < LowestTrebleString ? "bass" : "treble";
}

} // namespace

Stave::Stave(int id, std::vector<int> tuning, std::vector<Clef> clefs)
    : id(id), tuning(std::move(tuning)), clefs(std::move(clefs)) {
    if (this->clefs.empty()) this->clefs.emplace_back(clefFor(this->tuning), 0);
}

bool Track::compatibleWith(const Track& other) const {
    return type == other.type && std::ranges::equal(staves, other.staves, {}, &Stave::tuning, &Stave::tuning);
}

} // namespace scoreio
