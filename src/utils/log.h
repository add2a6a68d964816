#pragma once

// The engine's diagnostics: `logger::error << "No such track: " << index << "\n";`. Any thread may log.

#include <array>
#include <sstream>
#include <string>
#include <string_view>

namespace logger {

inline constexpr std::array<std::string_view, 5> levelNames{"error", "warn", "info", "verbose", "debug"};

// Sets the log file (none for an empty path) and the highest level written, and tells whether the name is one
// of the levels. An unknown name changes nothing.
bool init(const std::string& path, std::string_view levelName);
void init(const std::string& path, int level);
std::string getLogPath();

class Logger {
public:
    explicit constexpr Logger(int level) : level(level) {}

    // The item "\n" ends a statement; the next item starts with the time and the level's name.
    const Logger& operator<<(std::string_view text) const;

    template <class Number>
    requires std::is_arithmetic_v<Number>
    const Logger& operator<<(Number number) const {
        if (!isEnabled()) return *this;
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << +number;
        return *this << text.view();
    }

private:
    bool isEnabled() const;

    int level;
};

inline constexpr Logger error{0};
inline constexpr Logger warn{1};
inline constexpr Logger info{2};
inline constexpr Logger verbose{3};

} // namespace logger
