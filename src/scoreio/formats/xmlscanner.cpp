/*
 * Reads a file in chunks of Piece bytes into one buffer and cuts it into tags, texts and other
 * markup. next() picks a search by the first bytes at current, and the searches call more() when
 * they run out of bytes. Offsets count from the start of the document; subtracting base gives the
 * place in the buffer. A read may move the buffer, so pointers and views into it do not outlast
 * one, while offsets do.
 */
#include "scoreio/formats/xmlscanner.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "scoreio/formats/checks.h"

namespace scoreio {
namespace {

constexpr XMLScanner::CharSet charSet(std::string_view chars) {
    XMLScanner::CharSet set{};
    for (const char c : chars) set[static_cast<unsigned char>(c)] = true;
    return set;
}

constexpr auto Quotes = charSet("\"'>");
constexpr auto DeclarationMarks = charSet("\"'<>[]");
constexpr auto EndTagNameEnd = charSet(" \t\r\n>");
constexpr auto StartTagNameEnd = charSet(" \t\r\n/>");

} // namespace

XMLScanner::XMLScanner(utils::File file, size_t maxSize) : file(std::move(file)), maxSize(maxSize) {
    requireReadable(this->file != nullptr);
}

// Lets go of what is no longer held, then appends the next piece of the file.
bool XMLScanner::more() {
    if (ended) return false;
    // Never drops past current, so the piece being read stays whole even if keepFrom() has moved
    // beyond it. Until keepFrom() is called, kept is 0 and nothing goes.
    const size_t drop = std::clamp(std::min(kept, current), base, end()) - base;
    buffer.erase(0, drop);
    base += drop;

    const size_t start = buffer.size();
    buffer.resize(start + Piece);
    const size_t got = std::fread(buffer.data() + start, 1, Piece, file.get());
    requireReadable(!std::ferror(file.get()));
    buffer.resize(start + got);
    ended = got < Piece;
    if (const size_t zero = buffer.find('\0', start); zero != NotFound) {
        buffer.resize(zero);
        ended = true;
    }
    // Comes after the cut at a zero byte, so what follows that byte does not count; dropped bytes
    // still do, through base.
    requireReadable(end() <= maxSize);
    return buffer.size() > start;
}

bool XMLScanner::has(size_t offset) {
    while (offset >= end()) {
        if (!more()) return false;
    }
    return true;
}

bool XMLScanner::startsWith(size_t offset, std::string_view text) {
    // Asking for the last byte loads the whole range, so text must not be empty.
    return has(offset + text.size() - 1) && bytes(offset, offset + text.size()) == text;
}

size_t XMLScanner::find(std::string_view pattern, size_t from) {
    for (size_t start = from;;) {
        const size_t found = std::string_view(buffer).find(pattern, start - base);
        if (found != NotFound) return base + found;
        // A match may begin in the bytes already searched and end in the next piece.
        start = std::max(from, end() - std::min(end(), pattern.size() - 1));
        // For "-->" with end() at 100, the next round starts at 98, though never before from.
        if (!more()) return NotFound;
    }
}

size_t XMLScanner::findAny(const CharSet& chars, size_t from) {
    for (size_t start = from;;) {
        // Taken anew each round, because more() may have moved the buffer.
        const auto* first = reinterpret_cast<const unsigned char*>(buffer.data());
        const auto* last = first + buffer.size();
        for (const auto* at = first + (start - base); at != last; ++at) {
            if (chars[*at]) return base + (at - first);
        }
        start = std::max(from, end());
        if (!more()) return NotFound;
    }
}

// Past the closing '>' of a start tag; a '>' in a quoted value does not close it.
size_t XMLScanner::endOfTag(size_t from) {
    for (size_t at = from;;) {
        at = findAny(Quotes, at);
        if (at == NotFound) return NotFound;
        const char c = this->at(at);
        if (c == '>') return at + 1;
        // Searches for a copy of the quote, since a view into the buffer could dangle after a
        // read. In b="1>2" this jumps to the closing quote, over the '>'.
        at = find(std::string_view(&c, 1), at + 1);
        if (at == NotFound) return NotFound;
        ++at;
    }
}

// Past the '>' that closes a declaration such as a DOCTYPE, which may hold bracketed declarations of its own,
// quoted texts and comments.
size_t XMLScanner::endOfDeclaration(size_t from) {
    // Counts '<' and '[' alike: in [<!ENTITY b "]>">]> it goes 1, 2, skips the quoted text, then
    // 1, 0, and the last '>' closes.
    int depth = 0;
    for (size_t at = from;;) {
        at = findAny(DeclarationMarks, at);
        if (at == NotFound) return NotFound;
        const char c = this->at(at);
        if (c == '"' || c == '\'') {
            at = find(std::string_view(&c, 1), at + 1);
        } else if (c == '<' && startsWith(at, "<!--")) {
            at = find("-->", at + 4);
            // Lands on the comment's '>', which ++at then passes. NotFound is left alone, as
            // adding 2 would wrap it to 1.
            if (at != NotFound) at += 2;
        } else if (c == '<' || c == '[') {
            ++depth;
        } else if (depth == 0) {
            if (c == '>') return at + 1;
        } else {
            --depth;
        }
        if (at == NotFound) return NotFound;
        ++at;
    }
}

const XMLScanner::Markup& XMLScanner::next() {
    const size_t begin = current = std::max(current, base);
    markup = {.begin = begin, .end = begin};
    if (!has(begin)) return markup;
    size_t end = NotFound;
    const auto past = [&](std::string_view closing, size_t from) {
        const size_t found = find(closing, from);
        return found == NotFound ? NotFound : found + closing.size();
    };
    if (at(begin) != '<') {
        markup.kind = Kind::Text;
        end = find("<", begin);
        if (end == NotFound) end = this->end();
    } else if (has(begin + 1)) {
        switch (at(begin + 1)) {
        case '/':
            markup.kind = Kind::End;
            markup.nameBegin = begin + 2;
            markup.nameEnd = findAny(EndTagNameEnd, markup.nameBegin);
            end = markup.nameEnd == NotFound ? NotFound : past(">", markup.nameEnd);
            break;
        case '?':
            markup.kind = Kind::Other;
            end = past("?>", begin + 2);
            break;
        case '!':
            markup.kind = Kind::Other;
            // Comments and CDATA sections go first, because a quote or bracket inside them would
            // mislead endOfDeclaration().
            if (startsWith(begin, "<!--"))
                end = past("-->", begin + 4);
            else if (startsWith(begin, "<![CDATA["))
                end = past("]]>", begin + 9);
            else
                end = endOfDeclaration(begin + 2);
            break;
        default:
            markup.nameBegin = begin + 1;
            markup.nameEnd = findAny(StartTagNameEnd, markup.nameBegin);
            end = markup.nameEnd == NotFound ? NotFound : endOfTag(markup.nameEnd);
            // In <a/> end is begin + 4 and the byte at begin + 2 is the '/'; in <a b="/"> the byte
            // before the '>' is a quote, so the tag is a Start.
            if (end != NotFound) markup.kind = at(end - 2) == '/' ? Kind::Empty : Kind::Start;
        }
    }
    if (end == NotFound) {
        // Discards any kind set above. current stays at begin, so a further call finishes again.
        markup = {.begin = begin, .end = this->end()};
        return markup;
    }
    markup.end = current = end;
    return markup;
}

bool XMLScanner::isNamed(const Markup& markup, std::string_view name) const {
    // A piece without a name has both offsets at 0. Comparing sizes first keeps bytes() from being
    // asked for offset 0, which may be dropped, as long as name is not empty.
    return markup.nameEnd - markup.nameBegin == name.size() &&
           bytes(markup.nameBegin, markup.nameEnd) == name;
}

std::string_view XMLScanner::bytes(size_t from, size_t to) const {
    // An offset before base would wrap around and make substr() throw std::out_of_range.
    return std::string_view(buffer).substr(from - base, to - from);
}
} // namespace scoreio
