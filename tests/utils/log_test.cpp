/*
 * Captures standard output, logs through the global level streams and compares the result with
 * both the expected text and the log file. The logger keeps its level and file between calls to
 * init, so each test sets them and goes back to "warn" before it reads anything back. Time stamps
 * are masked first, since they differ from run to run.
 */
#include "utils/log.h"

#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/tempdir.h"

namespace {

// Replaces each "[YYYY-MM-DD HH:MM:SS]" by "T", so that the lines can be compared whatever the clock says.
std::string maskTimes(const std::string& text) {
    constexpr std::string_view shape = "[dddd-dd-dd dd:dd:dd]";
    const auto isTime = [&](size_t at) {
        // Can't wrap around, because the loop below calls this only with at inside the text.
        if (text.size() - at < shape.size()) return false;
        for (size_t i = 0; i < shape.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[at + i]);
            if (shape[i] == 'd' ? !std::isdigit(c) : c != shape[i]) return false;
        }
        return true;
    };
    std::string masked;
    for (size_t at = 0; at < text.size();) {
        if (isTime(at)) {
            masked += 'T';
            at += shape.size();
        } else {
            masked += text[at++];
        }
    }
    return masked;
}

TEST(Log, WritesChosenLevelsToOutputAndFile) {
    const fixtures::TempDir dir;
    testing::internal::CaptureStdout();
    logger::info << "below the default level"
                 << "\n";
    EXPECT_TRUE(logger::init(dir.path("log"), "info"));
    // An unknown level name is refused and changes nothing: the info lines below still reach the
    // file, and the verbose ones are still dropped.
    EXPECT_FALSE(logger::init("", "Verbose"));
    logger::error << 3.14159265 << " " << -7 << " ends in a break\n";
    // No new header is due, since a break at the end of a longer item doesn't end the line. The
    // filtered verbose items write nothing, but the line counts as ended after them, so the next
    // info item gets a header right behind "goes on".
    logger::info << "goes on";
    logger::verbose << "filtered"
                    << "\n";
    logger::info << 1234567.0F << "\n";
    logger::init("", "warn");

    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(maskTimes(output), "T [error] 3.14159 -7 ends in a break\ngoes onT [info] 1.23457e+06\n");
    EXPECT_EQ(fixtures::readFile(dir.path("log")), output);
}

TEST(Log, KeepsTheLinesOfManyThreadsWhole) {
    const fixtures::TempDir dir;
    constexpr int Threads = 8;
    constexpr int Lines = 500;
    testing::internal::CaptureStdout();
    logger::init(dir.path("log"), "verbose");
    std::vector<std::thread> threads;
    for (int thread = 0; thread < Threads; ++thread) {
        threads.emplace_back([thread] {
            for (int i = 0; i < Lines; ++i) {
                // An item of another level inside a line joins that line.
                logger::verbose << "thread " << thread << " line " << i;
                if (i % 2 == 0) logger::info << " and more";
                logger::verbose << " end"
                                << "\n";
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    logger::init("", "warn");

    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fixtures::readFile(dir.path("log")), output);
    // One digit is enough for the thread, as there are eight. A line mixed from two threads would
    // not match.
    const std::regex whole(R"(T \[verbose\] thread (\d) line (\d+)( and more)? end)");
    std::vector<int> next(Threads, 0);
    std::istringstream lines(maskTimes(output));
    for (std::string text; std::getline(lines, text);) {
        std::smatch parts;
        // Has to stop the test: without a match the parts are empty and std::stoi would throw.
        ASSERT_TRUE(std::regex_match(text, parts, whole)) << text;
        const int thread = std::stoi(parts[1]);
        const int i = std::stoi(parts[2]);
        // Threads may interleave line by line, but each one's own lines must arrive in order. With
        // the final count of 500 per thread, this catches lost and doubled lines too.
        EXPECT_EQ(i, next[thread]++);
        EXPECT_EQ(parts[3].matched, i % 2 == 0) << text;
    }
    EXPECT_EQ(next, std::vector<int>(Threads, Lines));
}

} // namespace
