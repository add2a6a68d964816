#pragma once

// The chord diagrams of a GPIF track, and the finger names that they share with notes.

#include <map>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "scoreio/model/chords.h"

namespace scoreio::gpif {

// By the id under which beats name them.
using Diagrams = std::map<std::string, Chord>;

Diagrams readDiagrams(const pugi::xml_node& collection);

// 0 for the thumb and for unknown names, 1 to 4 from the index to the little finger, 5 for an open string.
int parseFingering(std::string_view name);

} // namespace scoreio::gpif
