/*
 * Builds the chord diagrams of a collection, keyed by item id, and translates finger names to
 * numbers. The fingering of a diagram is gathered by string first, so that each fret can then look
 * up its own finger.
 */
#include "scoreio/formats/gpif/diagrams.h"

#include <algorithm>

#include "scoreio/formats/names.h"
#include "scoreio/formats/xml.h"
#include "utils/numbers.h"

namespace scoreio::gpif {
namespace {

constexpr Named<int> Fingers[] = {{"I", 1},    {"Index", 1}, {"M", 2},     {"Middle", 2}, {"A", 3},
                                  {"Ring", 3}, {"C", 4},     {"Pinky", 4}, {"Open", 5}};

void readFrets(const pugi::xml_node& diagram, Chord& chord) {
    // If a string is listed twice, its first position counts.
    std::map<std::string, std::string> fingerByString;
    for (const auto& position : diagram.child("Fingering").children("Position"))
        fingerByString.emplace(position.attribute("string").value(), position.attribute("finger").value());

    chord.baseFret = std::max(0, intOf(diagram.attribute("baseFret")));
    for (const auto& element : diagram.children("Fret")) {
        auto& fret = chord.frets.emplace_back();
        fret.str = intOf(element.attribute("string"));
        fret.fret = intOf(element.attribute("fret"));
        // Frets count from the base fret: with base 4, fret 2 becomes 6. An open string stays 0.
        // The sum is made in double, so that large numbers cannot overflow an int.
        if (fret.fret > 0)
            fret.fret = utils::truncateTo<int>(static_cast<double>(fret.fret) + chord.baseFret);

        const auto finger = fingerByString.find(std::to_string(fret.str));
        if (finger != fingerByString.end() && finger->second != "None")
            fret.finger = parseFingering(finger->second);
    }
}

} // namespace

Diagrams readDiagrams(const pugi::xml_node& collection) {
    Diagrams diagrams;
    for (const auto& item : collection.child("Items").children("Item")) {
        const auto id = item.attribute("id");
        // Beats find a diagram by its id alone, so one without an id could not be reached.
        if (!id) continue;
        Chord chord;
        chord.name = textOf(item.attribute("name"));
        readFrets(item.child("Diagram"), chord);
        diagrams.emplace(textOf(id), std::move(chord));
    }
    return diagrams;
}

int parseFingering(std::string_view name) {
    return lookUp(Fingers, name).value_or(0);
}

} // namespace scoreio::gpif
