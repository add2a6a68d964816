/*
 * Pins down the edge cases of the text, syllable, Base64 and file helpers, mostly as literal
 * inputs beside their exact results. The file test works in a temporary directory and adds targets
 * that must be refused without blocking.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/tempdir.h"
#include "utils/base64.h"
#include "utils/files.h"
#include "utils/syllables.h"
#include "utils/textutils.h"

namespace {

using namespace utils;
using testing::ElementsAre;

TEST(Text, RepairsWhatIsNotUTF8) {
    // Both stray bytes, 0x92 and 0xE9, become an apostrophe, while the valid two-byte sequence
    // stays as it is.
    EXPECT_EQ(repairUTF8("It\x92s caf\xc3\xa9, caf\xe9"), "It's caf\xc3\xa9, caf'");
    EXPECT_TRUE(isUTF8("caf\xc3\xa9"));
    // These three bytes would encode the surrogate U+D800, which UTF-8 forbids.
    EXPECT_FALSE(isUTF8("\xed\xa0\x80"));
}

TEST(Text, SplitsLyricsIntoSyllables) {
    const auto syllablesOf = [](const std::string& text) {
        std::vector<std::string> syllables;
        return splitLyrics(text, syllables);
    };
    EXPECT_THAT(syllablesOf("Hel-lo\twide+world "), ElementsAre("Hel-", "lo", "wide world"));
    EXPECT_THAT(syllablesOf("Hel - lo a  b"), ElementsAre("Hel-", "lo", "a", "", "b"));
    // A comment runs from the first opening bracket to the last closing one on its line, so "no"
    // goes too; brackets that pair only across a line break stay.
    EXPECT_THAT(syllablesOf("[1] no [2] la\n]a[\nb]"), ElementsAre("", "la", "]a[", "b]"));
    EXPECT_THAT(syllablesOf(""), ElementsAre());
    EXPECT_THAT(syllablesOf("[" + std::string(1'000'000, '[') + "]la"), ElementsAre("la"));
}

TEST(Text, SplitsLikeReadingLines) {
    EXPECT_THAT(split(",a,,b,", ','), ElementsAre("", "a", "", "b"));
    EXPECT_THAT(split("", ','), ElementsAre());
    // Prefixes choose the base, so 010 is 8; an empty piece or one without a number gives 0, and
    // trailing characters are dropped.
    EXPECT_THAT(splitInt("0x10 010 -9  +2 12ab 3.7 x \t5", ' '), ElementsAre(16, 8, -9, 0, 2, 12, 3, 0, 5));
    EXPECT_THAT(splitFloat("1.5 -2 +2e3 q nan 1e99 .5x", ' '), ElementsAre(1.5, -2, 2000, 0, 0, 0, 0.5));
    EXPECT_EQ(postfixOf("a-b-", '-'), "");
    EXPECT_EQ(postfixOf("abc", '-'), "abc");
}

TEST(Text, Base64RoundTripsAndStopsAtAForeignCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {std::string("\0\xFF\xFE", 3), "AP/+"}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), bytes);
    }
    EXPECT_EQ(base64Decode("YWI\nYWI="), "ab");
    // The lone Z carries only six bits, too few for another byte.
    EXPECT_EQ(base64Decode("YWJjZ"), "abc");
}

TEST(Files, PathsAndWrites) {
    EXPECT_THAT(splitPath("/a//b/"), ElementsAre("", "a", "", "b", ""));
    EXPECT_EQ(extensionOf("song.final.gp5"), "gp5");

    const fixtures::TempDir dir;
    EXPECT_FALSE(fileExists(dir.path("a")));
    EXPECT_TRUE(writeStringStreamToFile(std::ostringstream("text"), dir.path("a")));
    EXPECT_EQ(fixtures::readFile(dir.path("a")), "text");

    // A pipe would wait for a reader, and a device or a folder is no file to keep: none is written.
    ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0);
    for (const auto& target : {dir.path("pipe"), dir.path(), std::string("/dev/full")}) {
        EXPECT_FALSE(writeFile(target, "text")) << target;
        EXPECT_EQ(openForWriting(target, Writing::AtEnd), nullptr) << target;
    }
    // Nor when something reads at the other end.
    const int reader = open(dir.path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    // With a reader present, opening the pipe for writing would succeed at once, so only a check
    // of the file type can refuse it.
    EXPECT_FALSE(writeFile(dir.path("pipe"), "text"));
    char byte = 0;
    // Zero means end of file: the pipe is empty and no writer holds it open.
    EXPECT_EQ(read(reader, &byte, 1), 0);
    close(reader);
}

} // namespace
