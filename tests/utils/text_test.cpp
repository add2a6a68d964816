#include <gmock/gmock.h>

#include "support/tempdir.h"
#include "utils/base64.h"
#include "utils/files.h"
#include "utils/textutils.h"

namespace {

using namespace utils;
using testing::ElementsAre;

TEST(Text, SplitsLikeReadingLines) {
    EXPECT_THAT(split(",a,,b,", ','), ElementsAre("", "a", "", "b"));
    EXPECT_THAT(split("", ','), ElementsAre());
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
    EXPECT_EQ(base64Decode("YWJjZ"), "abc");
}

TEST(Files, PathsAndWrites) {
    EXPECT_THAT(splitPath("/a//b/"), ElementsAre("", "a", "", "b", ""));
    EXPECT_EQ(extensionOf("song.final.gp5"), "gp5");

    const fixtures::TempDir dir;
    EXPECT_FALSE(fileExists(dir.path("a")));
    EXPECT_TRUE(writeStringStreamToFile(std::ostringstream("text"), dir.path("a")));
    EXPECT_EQ(fixtures::readFile(dir.path("a")), "text");
    EXPECT_FALSE(writeFile("/dev/full", "text"));
}

} // namespace
