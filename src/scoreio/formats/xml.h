#pragma once

// What the readers of XML formats share: parsing, and texts and numbers out of a parsed document.
// A missing element or attribute is never an error; it reads as an empty text or as 0.

#include <cstddef>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace scoreio {

// No document is unpacked or parsed beyond this size. A five-minute song of a band takes about 2 MB, and
// a score of a symphony in MusicXML some 100 MB.
constexpr size_t MaxDocumentSize = size_t{128} << 20;

// The most elements, texts and attributes that a document may build, some 64 bytes each. The largest real
// Guitar Pro document holds 118,000 (1.3 MB); the densest MusicXML one takes 4.5 bytes of text for each, so
// that 100 MB of it holds 22 million.
constexpr size_t MaxDocumentNodes = size_t{24} << 20;

// Parses UTF-8 text up to its first zero byte, in place: the text must outlive the document.
// Throws ScoreIOErr::Read.
void parseXML(pugi::xml_document& document, std::string& text);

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
