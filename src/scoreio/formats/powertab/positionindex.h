#pragma once

// Power Tab places guitar changes, tempo markers, endings and bar lines by section and position, and the
// reader asks which one is in force at every beat or bar. A scan of the whole list for each would take time
// that grows with the square of the file; this gives the same answers in logarithmic time.

#include <algorithm>
#include <iterator>
#include <map>
#include <ranges>
#include <utility>
#include <vector>

namespace scoreio {

class PositionIndex {
public:
    // A place is a section and, where it matters, a staff.
    using Place = std::pair<int, int>;

    static constexpr int None = -1;

    // Records come in the order of their list; `record` is the index in it.
    void add(Place place, int position, int record) { placed[place].push_back({position, record, record}); }

    // Called once all records are in, before the first look-up.
    void sort() {
        for (auto& entries : placed | std::views::values) {
            std::ranges::stable_sort(entries, {}, &Entry::position);
            int latest = None;
            for (auto& entry : entries) entry.latest = latest = std::max(latest, entry.record);
        }
    }

    // The record listed last of those at the place whose position is at most `position`.
    int lastAtOrBefore(Place place, int position) const {
        const auto* entries = entriesAt(place);
        if (!entries) return None;
        const auto end = std::ranges::upper_bound(*entries, position, {}, &Entry::position);
        return end == entries->begin() ? None : std::prev(end)->latest;
    }

    // The record listed last of those at exactly that place and position.
    int lastAt(Place place, int position) const {
        const auto* entries = entriesAt(place);
        if (!entries) return None;
        const auto end = std::ranges::upper_bound(*entries, position, {}, &Entry::position);
        return end == entries->begin() || std::prev(end)->position != position ? None
                                                                               : std::prev(end)->record;
    }

    void clear() { placed.clear(); }

private:
    struct Entry {
        int position = 0;
        int record = 0;
        // The highest record at this position or before it.
        int latest = 0;
    };

    const std::vector<Entry>* entriesAt(Place place) const {
        const auto found = placed.find(place);
        return found == placed.end() ? nullptr : &found->second;
    }

    std::map<Place, std::vector<Entry>> placed;
};

} // namespace scoreio
