/*
 * Builds the picture in memory: the constructor writes the opening tag, callers append shapes, and
 * write() closes the picture and saves it.
 */
#include "dspunits/tiles/svgtile.h"

#include "utils/files.h"

#include <locale>

namespace dspunits {

SVGTile::SVGTile(int64_t width, int64_t height) {
    // Must come before the first number, or a global locale could put separators into the
    // coordinates.
    text.imbue(std::locale::classic());
    text << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )" << width << ' ' << height
         << R"(" width=")" << width << R"(px" height=")" << height << R"(px" preserveAspectRatio="none">)"
         << '\n';
}

bool SVGTile::write(const std::string& path) {
    // The closing tag goes into the text itself, so write() is to be called once, after the last
    // shape.
    text << "</svg>";
    return utils::writeStringStreamToFile(text, path);
}

std::string escapeAttribute(std::string_view value) {
    std::string escaped;
    // Going character by character keeps the ampersands of inserted entities from being escaped
    // again. The unsigned comparison below leaves the bytes of multibyte characters alone.
    for (const char character : value) {
        switch (character) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        // XML has no way to write most control characters, and reads the others as a space.
        default: escaped += static_cast<unsigned char>(character) < ' ' ? ' ' : character;
        }
    }
    return escaped;
}

} // namespace dspunits
