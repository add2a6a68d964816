#pragma once

// Timing and reporting for the benchmarks in C++. A row is a line of JSON, which scripts/bench.js lays out.

#include <algorithm>
#include <chrono>
#include <iostream>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

namespace bench {

// The shortest of several runs, which is the one that the rest of the machine disturbed least.
inline double seconds(auto&& work, int runs = 5) {
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

// Keeps the compiler from dropping the work that made a value.
inline void keep(const auto& value) {
    asm volatile("" : : "g"(&value) : "memory");
}

inline nlohmann::json atMost(double limit) {
    return {{"atMost", limit}};
}

inline nlohmann::json atLeast(double limit) {
    return {{"atLeast", limit}};
}

inline void report(const std::string& name, double value, const std::string& unit, nlohmann::json row = {}) {
    row["name"] = name;
    row["value"] = value;
    row["unit"] = unit;
    std::cout << row << '\n';
}

} // namespace bench
