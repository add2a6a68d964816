#pragma once

#include <gmock/gmock.h>

#include <stdexcept>

namespace fixtures {

// Matches a callable that throws one of the engine's plain texts.
inline auto throwsText(const char* text) {
    return testing::ThrowsMessage<std::runtime_error>(testing::StrEq(text));
}

} // namespace fixtures
