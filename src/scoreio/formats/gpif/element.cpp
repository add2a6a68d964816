/*
 * Sorts an element's children and properties into two flat lists in a single pass, which the
 * lookups then search by name.
 */
#include "scoreio/formats/gpif/element.h"

namespace scoreio::gpif {

Element::Element(const pugi::xml_node& node) {
    // The buffer does not reuse what a growing list leaves behind, so both lists take their space
    // up front.
    children.reserve(UsualCount);
    properties.reserve(UsualCount);
    for (auto next = node.first_child(); next; next = next.next_sibling()) {
        children.push_back({next.name(), next});
        if (children.back().name != "Properties") continue;
        for (auto entry = next.child("Property"); entry; entry = entry.next_sibling("Property"))
            properties.push_back({entry.attribute("name").value(), entry});
    }
}

pugi::xml_node Element::valueOf(std::string_view name, const char* path) const {
    for (const auto& entry : properties) {
        if (entry.name != name) continue;
        // A property without this path does not end the search; a later one of the same name may
        // have it.
        if (const auto value = entry.value.first_element_by_path(path)) return value;
    }
    return {};
}

} // namespace scoreio::gpif
