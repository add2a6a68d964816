#include "utils/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "utils/files.h"

namespace logger {
namespace {

std::atomic<int> logLevel = 1;
std::mutex mutex; // Guards logPath and keeps a line in one piece.
std::string logPath;

void writeLine(std::string_view text) {
    const std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (logPath.empty()) return;
    if (const auto file = utils::openForWriting(logPath, utils::Writing::AtEnd))
        std::fwrite(text.data(), 1, text.size(), file.get());
}

// Each thread gathers its statement up to the item "\n" and writes it whole, or the items of several threads
// would break into each other's lines. A filtered statement ends a line too.
thread_local std::string line;
thread_local bool newLine = true;

std::string linePrefix(int level) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> time{};
    std::strftime(time.data(), time.size(), "%Y-%m-%d %H:%M:%S", &local);
    return "[" + std::string(time.data()) + "] [" + std::string(levelNames[level]) + "] ";
}

} // namespace

bool init(const std::string& path, std::string_view levelName) {
    const auto* found = std::ranges::find(levelNames, levelName);
    if (found == levelNames.end()) return false;
    init(path, static_cast<int>(found - levelNames.begin()));
    return true;
}

void init(const std::string& path, int level) {
    const std::lock_guard lock(mutex);
    logPath = path;
    logLevel = level;
}

std::string getLogPath() {
    const std::lock_guard lock(mutex);
    return logPath;
}

const Logger& Logger::operator<<(std::string_view text) const {
    if (isEnabled()) {
        if (newLine) line = linePrefix(level);
        line += text;
        newLine = false;
    }
    if (text == "\n") {
        if (!line.empty()) writeLine(line);
        line.clear();
        newLine = true;
    }
    return *this;
}

bool Logger::isEnabled() const {
    return level <= logLevel;
}

} // namespace logger
