/*
 * Chooses a reader by the first bytes of a file and passes reading and writing on to the classes
 * that do the work. Reading goes through createReader, which finds the format, and then through
 * the reader it returns; both steps narrow whatever is thrown down to ScoreIOErr. The write
 * functions forward to their writers and ignore the worker.
 */
#include "scoreio/scoreio.h"

#include <filesystem>

#include "scoreio/formats/gpif/gpreader.h"
#include "scoreio/formats/guitarpro/gp5reader.h"
#include "scoreio/formats/guitarpro/gtpreader.h"
#include "scoreio/formats/musicxml/mxmlreader.h"
#include "scoreio/formats/powertab/ptbreader.h"
#include "scoreio/formats/vld/reader.h"
#include "scoreio/formats/vld/writer.h"
#include "scoreio/playback/eventwriter.h"
#include "scoreio/playback/pulsewriter.h"
#include "scoreio/playback/syncwriter.h"
#include "utils/jsonvalue.h"
#include "utils/log.h"

namespace scoreio {
namespace {

// Enough for the longest marks tested below, which take 8 bytes: a length byte with \"FICHIER\",
// or a byte-order mark with \"<?xml\".
constexpr int HeadSize = 10;

// The file may be anything, a film as well as a score, so no more of it is read.
std::string readHead(const std::string& path) {
    utils::ByteArray head;
    head.initWithFileStart(path, HeadSize);
    // The read fills a short file up with zeros without complaint, so its true size is checked
    // here.
    if (std::filesystem::file_size(path) < HeadSize) throw ScoreIOErr::Version;
    return head.readUTFBytes(HeadSize);
}

// The common start does not tell the versions apart, so a probe reads the header into a throwaway
// score. The first version list that matches decides, and the caller gets a new reader rather than
// the used probe.
std::unique_ptr<ReaderBase> createGuitarProReader(const std::string& path) {
    GTPReaderBase probe;
    Score unused;
    probe.read(path, unused, ScoreReadMode::Header, nullptr);
    if (probe.checkVersion(GP5Reader::versions)) return std::make_unique<GP5Reader>();
    if (probe.checkVersion(GP4Reader::versions)) return std::make_unique<GP4Reader>();
    if (probe.checkVersion(GP3Reader::versions)) return std::make_unique<GP3Reader>();
    if (probe.checkVersion(GTPReader::versions)) return std::make_unique<GTPReader>();
    throw ScoreIOErr::Version;
}

std::unique_ptr<ReaderBase> findReader(const std::string& path) {
    // The text ends at the first zero byte, so a file that starts with one gives an empty head.
    // The check for that matters, as substr(1) throws on an empty string.
    const std::string head = readHead(path);
    // The version text of these files follows a byte with its length.
    if (!head.empty() && head.substr(1).starts_with("FICHIER")) return createGuitarProReader(path);
    if (head.starts_with("BCF")) return std::make_unique<GPXReader>();
    // These two letters open ZIP archives in general, so this test alone does not prove that a
    // score is inside.
    if (head.starts_with("PK")) return std::make_unique<GPReader>();
    if (head.starts_with("ptab")) return std::make_unique<PTBReader>();
    if (head.starts_with("VLD")) return std::make_unique<Reader>();
    // XML may begin with a byte-order mark, as several editors write one.
    if (head.starts_with("<?xml") || head.starts_with("\xEF\xBB\xBF<?xml"))
        return std::make_unique<MXMLReader>();
    // No known mark; createReader turns this into ScoreIOErr::Version.
    return nullptr;
}

void read(const std::string& path, Score& score, ScoreReadMode mode, utils::Worker* worker) {
    const std::unique_ptr<ReaderBase> reader = createReader(path);
    try {
        reader->read(path, score, mode, worker);
    } catch (ScoreIOErr) {
        // This handler must stay ahead of the general one, which would turn each ScoreIOErr into
        // Read.
        throw;
    } catch (...) {
        // A truncated file ends up here, for example, when a ByteArray throws std::out_of_range.
        throw ScoreIOErr::Read;
    }
}

} // namespace

std::unique_ptr<ReaderBase> createReader(const std::string& path) {
    try {
        if (auto reader = findReader(path)) return reader;
    } catch (...) {
        // Reached when the search throws, which includes a file that cannot be opened. An unknown
        // mark throws the same error below without a log line.
        logger::error << "Unsupported score version."
                      << "\n";
    }
    throw ScoreIOErr::Version;
}

void readScore(const std::string& path, Score& score, utils::Worker* worker) {
    read(path, score, ScoreReadMode::Full, worker);
}

void readScoreInfo(const std::string& path, Score& score, utils::Worker* worker) {
    read(path, score, ScoreReadMode::Header, worker);
}

void writeScore(const std::string& path, Score& score, utils::Worker* /*worker*/) {
    Writer::write(path, score);
}

void writeScore(const std::string& path, std::string_view text, utils::Worker* worker) {
    // Parsing into a complete score first means that malformed JSON never reaches the file.
    Score score(utils::parseJSON(text));
    writeScore(path, score, worker);
}

void writeEventMap(Score& score, EventMap& map, utils::Worker* /*worker*/) {
    EventWriter::write(score, map);
}

void writePulseMap(Score& score, PulseMap& map, utils::Worker* /*worker*/) {
    PulseWriter::write(score, map);
}

void writeSyncData(Score& score, SyncData& sync, utils::Worker* /*worker*/) {
    SyncWriter::write(score, sync);
}

} // namespace scoreio
