#pragma once

// What the readers of XML formats share: parsing, and texts and numbers out of a parsed document.
// A missing element or attribute is never an error; it reads as an empty text or as 0.

#include <cstddef>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "scoreio/limits.h"

namespace scoreio {

// Parses UTF-8 text up to its first zero byte, in place: the text must outlive the document.
// Throws ScoreIOErr::Read, also when the text passes either limit.
void parseXML(pugi::xml_document& document, std::string& text, size_t maxSize = MaxDocumentSize,
              size_t maxNodes = MaxMusicXMLHeaderNodes);

// All character data of the element joined, as valid UTF-8.
std::string textOf(const pugi::xml_node& element);
std::string textOf(const pugi::xml_attribute& attribute);

int intOf(const pugi::xml_node& element);
int intOf(const pugi::xml_attribute& attribute);

// Whether the value is exactly "true".
bool isTrue(const pugi::xml_attribute& attribute);

// The blank-separated numbers of the element's text.
std::vector<int> intsOf(const pugi::xml_node& element);

// The children that are elements, whatever their names.
std::vector<pugi::xml_node> elementsOf(const pugi::xml_node& parent);

// Lookups by XPath. Each compiles its expression, which is too slow for anything done once per note.
int readIntProperty(const pugi::xml_node& node, const char* xpath, int defaultValue);
std::string readStringProperty(const pugi::xml_node& node, const char* xpath,
                               const std::string& defaultValue);
pugi::xml_node childWithId(const pugi::xml_node& node, const char* name, int id);

} // namespace scoreio
