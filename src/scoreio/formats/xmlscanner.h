#pragma once

// Walks an XML file forward one piece of markup at a time, without building a tree, and holds only the bytes
// that its caller still wants: a reader that needs a few elements of a large document parses those alone.
// It tells where tags, texts and other markup start and end, and checks nothing else of the document's form.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "utils/files.h"

namespace scoreio {

class XMLScanner {
public:
    enum class Kind {
        Start,
        Empty, // An element that closes itself.
        End,
        Text,
        Other, // Comments, CDATA sections, processing instructions and declarations.
        Finished,
    };

    // Offsets in the document: the whole piece, and the name of a tag.
    struct Markup {
        Kind kind = Kind::Finished;
        size_t begin = 0;
        size_t end = 0;
        size_t nameBegin = 0;
        size_t nameEnd = 0;
    };

    using CharSet = std::array<bool, 256>;

    // The document ends at its first zero byte; one longer than maxSize fails with ScoreIOErr::Read, and so
    // does a file that cannot be read.
    XMLScanner(utils::File file, size_t maxSize);

    // The next piece, valid until the next call. A markup that the document ends inside of is not given: the
    // document is Finished.
    const Markup& next();
    bool isNamed(const Markup& markup, std::string_view name) const;
    // Bytes of the document that are still held.
    std::string_view bytes(size_t from, size_t to) const;
    // The bytes before the offset need not be held any longer; those from it on are. At first all are held.
    void keepFrom(size_t offset) { kept = offset; }
    // What is held, from the start of the document while all of it is; the scanner is done with then.
    std::string release() { return std::move(buffer); }
    // Where the document has been read to: its end, once next() has Finished.
    size_t end() const { return base + buffer.size(); }

private:
    static constexpr size_t Piece = size_t{1} << 20;
    static constexpr size_t NotFound = std::string::npos;

    bool more();
    bool has(size_t offset);
    char at(size_t offset) const { return buffer[offset - base]; }
    bool startsWith(size_t offset, std::string_view text);
    size_t find(std::string_view pattern, size_t from);
    size_t findAny(const CharSet& chars, size_t from);
    size_t endOfTag(size_t from);
    size_t endOfDeclaration(size_t from);

    utils::File file;
    size_t maxSize;
    std::string buffer;
    // The offset of the buffer's first byte.
    size_t base = 0;
    size_t kept = 0;
    // Where the piece being read begins, which is held until it is given.
    size_t current = 0;
    bool ended = false;
    Markup markup;
};

} // namespace scoreio
