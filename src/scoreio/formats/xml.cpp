#include "scoreio/formats/xml.h"

#include <algorithm>
#include <string_view>

#include "scoreio/formats/checks.h"
#include "utils/textutils.h"

namespace scoreio {
namespace {

// An element or a text comes with each '<', at most two of them, and an attribute with each '='; counting
// these tells how large the tree would be before it is built.
bool hasTooManyNodes(std::string_view text, size_t maxNodes) {
    const auto opensNode = [](char c) { return c == '<' || c == '='; };
    return text.size() > maxNodes && static_cast<size_t>(std::ranges::count_if(text, opensNode)) > maxNodes;
}

bool isText(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// The parser keeps an element's first text in the element itself. Some writers put an empty CDATA section
// before the text, so that piece alone is not enough.
auto convertText(const pugi::xml_node& element, auto convert) {
    const auto first = element.first_child();
    if (!first) return convert(element.value());
    if (!*element.value() && !first.next_sibling() && isText(first)) return convert(first.value());
    std::string text = element.value();
    for (const auto& piece : element) {
        if (isText(piece)) text += piece.value();
    }
    return convert(text);
}

std::string toUTF8(std::string_view text) {
    return utils::isUTF8(text) ? std::string(text) : utils::repairUTF8(text);
}

} // namespace

void parseXML(pugi::xml_document& document, std::string& text, size_t maxSize, size_t maxNodes) {
    const auto content = std::string_view(text).substr(0, text.find('\0'));
    requireReadable(content.size() <= maxSize && !hasTooManyNodes(content, maxNodes));
    // A text kept in its element saves a node for each, which is most of the nodes of a score.
    constexpr unsigned Options = pugi::parse_default | pugi::parse_embed_pcdata;
    requireReadable(document.load_buffer_inplace(text.data(), content.size(), Options, pugi::encoding_utf8));
}

std::string textOf(const pugi::xml_node& element) {
    return convertText(element, toUTF8);
}

std::string textOf(const pugi::xml_attribute& attribute) {
    return toUTF8(attribute.value());
}

int intOf(const pugi::xml_node& element) {
    return convertText(element, utils::toInt);
}

int intOf(const pugi::xml_attribute& attribute) {
    return utils::toInt(attribute.value());
}

bool isTrue(const pugi::xml_attribute& attribute) {
    return std::string_view(attribute.value()) == "true";
}

std::vector<int> intsOf(const pugi::xml_node& element) {
    return convertText(element, [](std::string_view text) { return utils::splitInt(text, ' '); });
}

std::vector<pugi::xml_node> elementsOf(const pugi::xml_node& parent) {
    std::vector<pugi::xml_node> elements;
    for (const auto& child : parent.children())
        if (child.type() == pugi::node_element) elements.push_back(child);
    return elements;
}

int readIntProperty(const pugi::xml_node& node, const char* xpath, int defaultValue) {
    const auto match = node.select_node(xpath).node();
    return match ? intOf(match) : defaultValue;
}

std::string readStringProperty(const pugi::xml_node& node, const char* xpath,
                               const std::string& defaultValue) {
    const auto match = node.select_node(xpath).node();
    return match ? textOf(match) : defaultValue;
}

pugi::xml_node childWithId(const pugi::xml_node& node, const char* name, int id) {
    return node.select_node((std::string(name) + "[@id=" + std::to_string(id) + "]").c_str()).node();
}

} // namespace scoreio
