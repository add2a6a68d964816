/*
 * Small blocks of hand-worked bytes go through ByteArray, and each test is a chain: one position
 * moves with the reads, so an expectation holds only if the calls before it consumed the right
 * number of bytes. A refused call has to leave position and contents as they were. The last test
 * loads real files from a TempDir.
 */
#include "utils/bytearray.h"

#include <sys/stat.h>

#include <gmock/gmock.h>

#include "support/tempdir.h"

namespace {

using testing::ElementsAre;
using utils::ByteArray;
using Bytes = std::vector<uint8_t>;

TEST(ByteArray, ReadsLittleEndianValuesAndTexts) {
    ByteArray data(Bytes{0xFE, 0xFF, 0xFF, 0xFF, 'A', 'B', 0, 'C', 0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
    EXPECT_EQ(data.readInt(), -2);
    EXPECT_EQ(data.readUIntAt(0), 4294967294U);
    // The text ends at the zero byte, yet all four bytes are consumed: the double 1.5 starts at
    // offset 8.
    EXPECT_EQ(data.readUTFBytes(4), "AB");
    EXPECT_EQ(data.readDouble(), 1.5);
    EXPECT_EQ(data.readIntAt(1), 0x41FFFFFF);
}

TEST(ByteArray, BitOffsetSurvivesAByteRead) {
    ByteArray data(Bytes{0xB4, 0x0F, 0x20});
    // Read from a copy, so data stays at bit 0. 0xB4 starts with 1011: first bit lowest gives 1 +
    // 4 + 8 = 13, first bit highest gives 11.
    EXPECT_EQ(ByteArray(data).readBitsReversed(4), 13U);
    EXPECT_EQ(data.readBits(4), 11U);
    // 0100 from 0xB4 and 00 from 0x0F make 16. The byte read then takes 0x0F whole and keeps the
    // bit offset of 2, so the next bit is the third of 0x20.
    EXPECT_EQ(data.readBits(6), 16U);
    EXPECT_EQ(data.readUByte(), 0x0F);
    EXPECT_EQ(data.readBit(), 1U);
    EXPECT_THROW(data.readBits(6), std::out_of_range);
}

TEST(ByteArray, NeverLeavesItsBytes) {
    ByteArray data(3);
    data.readShort();
    EXPECT_THROW(data.readShort(), std::out_of_range);
    EXPECT_THROW(data.skip(-1), std::out_of_range);
    EXPECT_THROW(data.readUTFBytes(INT64_MAX), std::out_of_range);
    EXPECT_THROW(data.setPosition(-1), std::out_of_range);
    EXPECT_THROW(data.copyBytesTo(data, 0, 2), std::out_of_range);
    EXPECT_THROW(data.copyBytesTo(data, 3, 1), std::out_of_range);
    EXPECT_EQ(data.getPosition(), 2);
    data.setPosition(100);
    EXPECT_EQ(data.bytesAvailable(), 0);
    EXPECT_THROW(data.writeByte(1), std::out_of_range);
    EXPECT_THROW(ByteArray(-1), std::bad_alloc);
}

TEST(ByteArray, CopiesOverlappingRangesAsOneBlock) {
    ByteArray data(Bytes{1, 2, 3, 4, 0, 0});
    data.setPosition(2);
    // Copying byte by byte from the front would reread fresh bytes and give 1, 2, 1, 2, 1, 2.
    data.copyBytesTo(data, 0, 4);
    EXPECT_THAT(Bytes(data.bytes().begin(), data.bytes().end()), ElementsAre(1, 2, 1, 2, 3, 4));
    EXPECT_EQ(data.getPosition(), 6);
}

TEST(ByteArray, LoadsAFileOrStaysAsItWas) {
    const fixtures::TempDir dir;
    ByteArray data;
    data.initWithFileStart(dir.write("short", "ab"), 4);
    // The two bytes missing from the file read as zeros.
    EXPECT_EQ(data.readInt(), 0x6261);
    data.initWithFile(dir.path("short"));
    // A pipe would wait for a writer and a device might never end: neither is waited for.
    ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0);
    for (const auto& unreadable :
         {dir.path("missing"), dir.path(), dir.path("pipe"), std::string("/dev/zero")}) {
        testing::internal::CaptureStdout();
        EXPECT_THROW(data.initWithFile(unreadable), std::runtime_error);
        EXPECT_THROW(data.initWithFileStart(unreadable, 4), std::runtime_error);
        const std::string line =
            "\\[[-0-9: ]+\\] \\[error\\] ByteArray Error opening file: " + unreadable + "\n";
        EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::MatchesRegex(line + line));
    }
    EXPECT_EQ(data.bytesAvailable(), 2);
}

} // namespace
