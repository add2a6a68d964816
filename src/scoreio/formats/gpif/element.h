#pragma once

// A GPIF element with its children and the entries of its "Properties" collected once. A note is asked for
// some thirty things, of which it has about five, so the answer "no" has to be cheap.

#include <array>
#include <cstddef>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "scoreio/formats/names.h"
#include "scoreio/formats/xml.h"

namespace scoreio::gpif {

class Element {
public:
    explicit Element(const pugi::xml_node& node);

    // These look at the first child of that name. A missing one is an empty node or text.
    bool has(std::string_view name) const { return find(children, name); }
    pugi::xml_node child(std::string_view name) const { return nodeOf(find(children, name)); }
    std::string text(std::string_view name) const { return has(name) ? textOf(child(name)) : std::string(); }

    bool hasProperty(std::string_view name) const { return find(properties, name); }
    pugi::xml_node property(std::string_view name) const { return nodeOf(find(properties, name)); }

    // These read the first element at `path` ("Pitch/Accidental") below a property of that name.
    std::string textProperty(std::string_view name, const char* path) const {
        return hasProperty(name) ? textOf(valueOf(name, path)) : std::string();
    }
    std::optional<int> intProperty(std::string_view name, const char* path) const {
        if (!hasProperty(name)) return std::nullopt;
        const auto value = valueOf(name, path);
        return value ? std::optional(intOf(value)) : std::nullopt;
    }

private:
    using Entry = Named<pugi::xml_node>;
    using Entries = std::pmr::vector<Entry>;

    static constexpr size_t UsualCount = 16;

    static const Entry* find(const Entries& entries, std::string_view name) {
        for (const auto& entry : entries)
            if (entry.name == name) return &entry;
        return nullptr;
    }
    static pugi::xml_node nodeOf(const Entry* entry) { return entry ? entry->value : pugi::xml_node(); }

    pugi::xml_node valueOf(std::string_view name, const char* path) const;

    // The lists of a usual element fit in here, and nothing is allocated for it.
    alignas(Entry) std::array<std::byte, 2 * UsualCount * sizeof(Entry)> storage;
    std::pmr::monotonic_buffer_resource memory{storage.data(), storage.size()};
    Entries children{&memory};
    Entries properties{&memory};
};

} // namespace scoreio::gpif
