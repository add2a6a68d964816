/*
 * Runs XMLScanner over small documents and lists the pieces it reports by kind, name and length.
 * The loop takes a piece with next(), reads its name while the bytes are still held, and then lets
 * go of them with keepFrom(). The cases cover markup longer than one block of input, documents
 * that break off, and the size limit.
 */
#include <gmock/gmock.h>

#include "scoreio/errors.h"
#include "scoreio/formats/xmlscanner.h"
#include "support/tempdir.h"

namespace {

using namespace scoreio;
using Kind = XMLScanner::Kind;
using testing::ElementsAre;

// Each piece as its kind and, for a tag, its name; the scanner holds nothing but the piece it gives.
std::vector<std::string> piecesOf(const std::string& document) {
    const fixtures::TempDir folder;
    XMLScanner scanner(utils::openForReading(folder.write("doc.xml", document)), document.size());
    std::vector<std::string> pieces;
    // The letters are indexed by the value of Kind, so their order must follow that of the
    // enumeration. Comments, CDATA, processing instructions and the doctype share the O.
    constexpr char Kinds[] = "SeETO";
    for (auto markup = scanner.next(); markup.kind != Kind::Finished; markup = scanner.next()) {
        std::string piece(1, Kinds[static_cast<int>(markup.kind)]);
        if (markup.kind == Kind::Start || markup.kind == Kind::Empty || markup.kind == Kind::End)
            piece += scanner.bytes(markup.nameBegin, markup.nameEnd);
        pieces.push_back(piece + ":" + std::to_string(markup.end - markup.begin));
        // Offsets count from the start of the document, and bytes before this point can no longer
        // be asked for, so the name has to be copied first.
        scanner.keepFrom(markup.end);
    }
    return pieces;
}

TEST(XMLScanner, FindsTheEndsOfMarkupThatHoldsAngleBracketsAcrossPiecesOfTheFile) {
    // Each piece of markup lies across the first megabyte's end.
    const std::string filler(size_t{1} << 20, ' ');
    // The ">" inside either kind of quote must not end the tag.
    const std::string attribute = "<a b=\"" + filler + "<c>\" d='>'>";
    const std::string comment = "<!--" + filler + "<c>-->";
    // Neither the bracket in the comment nor the ">" after the entity ends the doctype; only the
    // final "]>" does.
    const std::string doctype = "<!DOCTYPE a [<!ENTITY e \"" + filler + "\"> <!-- ] > -->]>";
    EXPECT_THAT(piecesOf(attribute + "</a >"), ElementsAre("Sa:" + std::to_string(attribute.size()), "Ea:5"));
    EXPECT_THAT(piecesOf(comment + "<![CDATA[</a>]]><?p ?>x<b/>"),
                ElementsAre("O:" + std::to_string(comment.size()), "O:16", "O:6", "T:1", "eb:4"));
    EXPECT_THAT(piecesOf(doctype + "<a/>"), ElementsAre("O:" + std::to_string(doctype.size()), "ea:4"));
}

TEST(XMLScanner, EndsAtAZeroByteAndGivesNoMarkupThatTheDocumentEndsIn) {
    // The explicit length of 8 carries the text past its zero byte.
    EXPECT_THAT(piecesOf(std::string("<a>x\0<b>", 8)), ElementsAre("Sa:3", "T:1"));
    EXPECT_THAT(piecesOf("<a>x<!-- <b>"), ElementsAre("Sa:3", "T:1"));
    EXPECT_THAT(piecesOf("<a b='>"), ElementsAre());
}

TEST(XMLScanner, RefusesADocumentLongerThanItsLimit) {
    const fixtures::TempDir folder;
    // The document has 103 bytes. The first call already throws, although the tag "<a>" lies
    // within the limit of 50.
    XMLScanner scanner(utils::openForReading(folder.write("doc.xml", "<a>" + std::string(100, 'x'))), 50);
    EXPECT_THROW(scanner.next(), ScoreIOErr);
}

} // namespace
