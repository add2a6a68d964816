#pragma once

// What the two kinds of tile share: an SVG picture that stretches to whatever size it is shown at.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace dspunits {

class SVGTile {
public:
    SVGTile(int64_t width, int64_t height);

    // Appends markup as it is, and numbers in a form that does not depend on the locale.
    template <typename Item>
    SVGTile& operator<<(const Item& item) {
        text << item;
        return *this;
    }

    // Closes the picture and answers whether all of it reached the file.
    [[nodiscard]] bool write(const std::string& path);

private:
    std::ostringstream text;
};

// Makes any text safe to stand between the quotes of an attribute.
std::string escapeAttribute(std::string_view value);

} // namespace dspunits
