#include "scoreio/formats/gpif/idmap.h"

#include <utility>

#include "scoreio/formats/checks.h"
#include "scoreio/formats/xml.h"

namespace scoreio::gpif {
namespace {

constexpr int MaxId = 1 << 20;

// Even an id that names nothing takes time.
constexpr size_t VisitCost = 64;

// The distance to whatever follows the element in the text it was parsed from.
size_t sourceLength(const pugi::xml_node& element, size_t documentSize) {
    pugi::xml_node next;
    for (auto node = element; node && !next; node = node.parent()) next = node.next_sibling();
    const auto end = next ? static_cast<size_t>(next.offset_debug()) : documentSize;
    return end - static_cast<size_t>(element.offset_debug());
}

} // namespace

IdMap::IdMap(const pugi::xml_node& section, size_t documentSize) {
    for (const auto& element : elementsOf(section)) {
        const int id = intOf(element.attribute("id"));
        if (id < 0) continue;
        requireReadable(id <= MaxId);
        if (std::cmp_greater_equal(id, entries.size())) entries.resize(id + 1);
        entries[id] = {element, sourceLength(element, documentSize)};
    }
}

pugi::xml_node IdMap::visit(int id, Budget& budget) const {
    const auto entry = id >= 0 && std::cmp_less(id, entries.size()) ? entries[id] : Entry();
    budget.spend(VisitCost + entry.length);
    return entry.node;
}

} // namespace scoreio::gpif
