#include "scoreio/formats/gpif/element.h"

#include <algorithm>

#include "scoreio/formats/xml.h"

namespace scoreio::gpif {
namespace {

constexpr size_t UsualPropertyCount = 8;

} // namespace

Element::Element(const pugi::xml_node& node) : node(node) {
    properties.reserve(UsualPropertyCount);
    for (auto list = node.child("Properties"); list; list = list.next_sibling("Properties")) {
        for (auto entry = list.child("Property"); entry; entry = entry.next_sibling("Property"))
            properties.push_back({entry.attribute("name").value(), entry});
    }
}

pugi::xml_node Element::property(std::string_view name) const {
    const auto found = std::ranges::find(properties, name, &Property::name);
    return found == properties.end() ? pugi::xml_node() : found->node;
}

pugi::xml_node Element::property(std::string_view name, const char* path) const {
    for (const auto& entry : properties) {
        if (entry.name != name) continue;
        if (const auto value = entry.node.first_element_by_path(path)) return value;
    }
    return {};
}

std::optional<int> Element::intProperty(std::string_view name, const char* path) const {
    const auto value = property(name, path);
    return value ? std::optional(intOf(value)) : std::nullopt;
}

} // namespace scoreio::gpif
