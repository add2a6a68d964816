#include "scoreio/formats/musicxml/mxmlreader.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

#include "scoreio/formats/checks.h"
#include "scoreio/formats/xml.h"
#include "utils/textutils.h"

namespace scoreio {
namespace {

constexpr std::string_view PartWise = "score-partwise";

// The elements above the divisions that the resolution is read from, the root first.
constexpr std::string_view DivisionsPath[] = {PartWise, "part", "measure", "attributes"};
constexpr size_t DivisionsDepth = std::size(DivisionsPath);

// Divisions written with entities, sections or markup are parsed in batches of about this size.
constexpr size_t DivisionsBatch = size_t{1} << 20;

using Kind = XMLScanner::Kind;

} // namespace

// The score needs the header alone, and the header ends with the part list: what follows is the music,
// which is passed over as markup, never parsed, lest its size decide the cost of the read. A document that
// ends before its root's part list is parsed whole, so that one cut short is refused as a broken one is.
void MXMLReader::read(const std::string& path, Score& target, ScoreReadMode readMode,
                      utils::Worker* /*worker*/) {
    score = &target;
    mode = readMode;
    XMLScanner scanner(utils::openForReading(path), MaxDocumentSize);
    std::string rootName;
    const size_t cut = findHeaderEnd(scanner, rootName);
    if (!cut) {
        while (scanner.next().kind != Kind::Finished) {
        }
    }
    std::string header = cut ? std::string(scanner.bytes(0, cut)) + "</" + rootName + ">" : scanner.release();
    scanner.keepFrom(cut);
    pugi::xml_document document;
    parseXML(document, header);
    readXML(document);
    if (cut && rootName == PartWise) readLaterDivisions(scanner);
    postProcessScore();
}

// Reads up to the end of the first element's part list, holding all that it reads, and answers where that
// ends: 0 when the document or its root ends first.
size_t MXMLReader::findHeaderEnd(XMLScanner& scanner, std::string& rootName) {
    int depth = 0;
    bool inPartList = false;
    for (;;) {
        const auto markup = scanner.next();
        switch (markup.kind) {
        case Kind::Finished: return 0;
        case Kind::Start:
        case Kind::Empty:
            if (depth == 0) {
                rootName = scanner.bytes(markup.nameBegin, markup.nameEnd);
                if (markup.kind == Kind::Empty) return 0;
            } else if (depth == 1 && scanner.isNamed(markup, "part-list")) {
                if (markup.kind == Kind::Empty) return markup.end;
                inPartList = true;
            }
            if (markup.kind == Kind::Start) ++depth;
            break;
        case Kind::End:
            if (--depth < 1) return 0;
            if (depth == 1 && inPartList) return markup.end;
            break;
        default: break;
        }
    }
}

// Goes on from the end of the part list, inside the root, to the root's end. A division is mostly a plain
// number; one written with entities, sections or markup is left to the parser.
void MXMLReader::readLaterDivisions(XMLScanner& scanner) {
    size_t depth = 1;
    // How many of the open elements, from the root, lie on the way to a division.
    size_t onPath = 1;
    // The division being read: where it starts, the depth inside it, and its text while that is plain.
    struct {
        size_t start = 0;
        size_t depth = 0;
        bool plain = true;
        size_t textBegin = 0;
        size_t textEnd = 0;
    } division;
    std::string batch;
    for (;;) {
        const auto& markup = scanner.next();
        if (markup.kind == Kind::Finished) break;
        if (markup.kind == Kind::End) {
            if (--depth == 0) break;
            onPath = std::min(onPath, depth);
            if (division.depth && depth < division.depth) {
                // An empty one reads as 0, which changes nothing.
                if (!division.plain)
                    batch += scanner.bytes(division.start, markup.end);
                else if (division.textEnd > division.textBegin)
                    updateResolution(utils::toInt(scanner.bytes(division.textBegin, division.textEnd)), 0, 0);
                division = {};
                if (batch.size() >= DivisionsBatch) readDivisions(batch);
            }
        } else if (division.depth) {
            division.plain = division.plain && markup.kind == Kind::Text &&
                             division.textEnd == division.textBegin &&
                             scanner.bytes(markup.begin, markup.end).find('&') == std::string_view::npos;
            if (division.plain)
                std::tie(division.textBegin, division.textEnd) = std::pair(markup.begin, markup.end);
            if (markup.kind == Kind::Start) ++depth;
        } else if (markup.kind == Kind::Start) {
            if (onPath == DivisionsDepth && depth == DivisionsDepth && scanner.isNamed(markup, "divisions")) {
                division.start = markup.begin;
                division.depth = depth + 1;
                division.plain = true;
            }
            if (onPath == depth && depth < DivisionsDepth && scanner.isNamed(markup, DivisionsPath[depth]))
                ++onPath;
            ++depth;
        }
        scanner.keepFrom(division.depth ? division.start : markup.end);
    }
    readDivisions(batch);
}

void MXMLReader::readDivisions(std::string& batch) {
    if (batch.empty()) return;
    batch = "<d>" + batch + "</d>";
    pugi::xml_document document;
    parseXML(document, batch);
    for (const auto& divisions : document.first_child().children()) updateResolution(intOf(divisions), 0, 0);
    batch.clear();
}

void MXMLReader::readXML(const pugi::xml_document& document) {
    root = document.child("score-partwise");
    readInfo();
    readResolution();
    for (const auto& measure : root.child("part").children("measure")) readMasterBar(measure);
    for (const auto& entry : root.child("part-list").children("score-part")) readTrack(entry);
}

void MXMLReader::readInfo() {
    auto& info = score->info;
    info.title = readStringProperty(root, "work/work-title", info.title);
    info.artist = readStringProperty(root, "identification/creator[@type='composer']", info.artist);
    info.copyright = readStringProperty(root, "identification/rights", info.copyright);
}

void MXMLReader::readResolution() {
    for (const auto& divisions : root.select_nodes("part/measure/attributes/divisions"))
        updateResolution(intOf(divisions.node()), 0, 0);
}

void MXMLReader::readMasterBar(const pugi::xml_node& measure) {
    Bar bar;
    if (const auto time = measure.first_element_by_path("attributes/time"))
        bar.timeSig =
            readStringProperty(time, "beats", "4") + "/" + readStringProperty(time, "beat-type", "4");
    if (const auto signature = measure.first_element_by_path("attributes/key")) {
        const bool isMajor = readStringProperty(signature, "mode", "major") == "major";
        bar.key = {intOf(signature.child("fifths")), isMajor ? "" : "m"};
    }
    addBar(std::move(bar));
}

void MXMLReader::readTrack(const pugi::xml_node& entry) {
    addTrack(textOf(entry.child("part-name")), "standard", {Stave(0, {}, {Clef("treble", 0)})}, 0);
}

} // namespace scoreio
