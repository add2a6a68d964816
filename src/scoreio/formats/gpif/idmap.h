#pragma once

// GPIF keeps bars, voices, beats, rhythms and notes in flat sections and refers to them by id.

#include <cstddef>
#include <vector>

#include <pugixml.hpp>

#include "scoreio/limits.h"

namespace scoreio::gpif {

class IdMap {
public:
    IdMap() = default;

    // Throws ScoreIOErr::Read for an id that no real document reaches.
    IdMap(const pugi::xml_node& section, size_t documentSize);

    // The largest id plus one.
    size_t size() const { return entries.size(); }

    // The element with that id, or an empty node, for the price of its length in the document.
    pugi::xml_node visit(int id, Budget& budget) const;

private:
    struct Entry {
        pugi::xml_node node;
        size_t length = 0;
    };

    std::vector<Entry> entries;
};

} // namespace scoreio::gpif
