#pragma once

// A GPIF element with the list under its "Properties" child collected once. A note is asked for some twenty
// properties and has about five.

#include <optional>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace scoreio::gpif {

class Element {
public:
    explicit Element(const pugi::xml_node& node);

    pugi::xml_node child(const char* name) const { return node.child(name); }

    // The first property of that name, or an empty node.
    pugi::xml_node property(std::string_view name) const;

    // The first element at `path` ("Pitch/Accidental") below a property of that name, or an empty node.
    pugi::xml_node property(std::string_view name, const char* path) const;

    std::optional<int> intProperty(std::string_view name, const char* path) const;

private:
    struct Property {
        std::string_view name;
        pugi::xml_node node;
    };

    pugi::xml_node node;
    std::vector<Property> properties;
};

} // namespace scoreio::gpif
