#pragma once

// Constant tables from the names that a format uses to the values of the score.

#include <cstddef>
#include <optional>
#include <string_view>

namespace scoreio {

template <class T>
struct Named {
    std::string_view name;
    T value;
};

template <class T, size_t Count>
constexpr std::optional<T> lookUp(const Named<T> (&table)[Count], std::string_view name) {
    for (const auto& entry : table)
        if (entry.name == name) return entry.value;
    return std::nullopt;
}

} // namespace scoreio
