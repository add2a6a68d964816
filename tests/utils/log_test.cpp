#include "utils/log.h"

#include <regex>

#include <gtest/gtest.h>

#include "support/tempdir.h"

namespace {

TEST(Log, WritesChosenLevelsToOutputAndFile) {
    const fixtures::TempDir dir;
    testing::internal::CaptureStdout();
    logger::info << "below the default level"
                 << "\n";
    logger::init(dir.path("log"), "info");
    logger::init("", "Verbose");
    logger::error << 3.14159265 << " " << -7 << " ends in a break\n";
    logger::info << "goes on";
    logger::verbose << "filtered"
                    << "\n";
    logger::info << 1234567.0F << "\n";
    logger::init("", "warn");

    const std::string output = testing::internal::GetCapturedStdout();
    const std::regex time(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\])");
    EXPECT_EQ(std::regex_replace(output, time, "T"),
              "T [error] 3.14159 -7 ends in a break\ngoes onT [info] 1.23457e+06\n");
    EXPECT_EQ(fixtures::readFile(dir.path("log")), output);
}

} // namespace
