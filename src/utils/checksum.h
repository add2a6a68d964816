#pragma once

// The digest that identifies a recording, and so keys its sync data.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace utils {

class Worker;

class SHA256 {
public:
    using Digest = std::array<uint8_t, 32>;

    SHA256() { init(); }

    void init();
    void update(std::string_view bytes);
    Digest final();

private:
    static constexpr size_t BlockSize = 64;

    // Compresses the full block into the state.
    void transform();

    std::array<uint32_t, 8> state{};
    std::array<uint8_t, BlockSize> block{};
    uint64_t length = 0;
};

// The digest of salt, file and salt again as 64 hexadecimal digits; empty when the file cannot be read whole,
// or the worker is cancelled first.
std::string sha256File(const std::string& path, std::string_view salt = {}, const Worker* worker = nullptr);

} // namespace utils
