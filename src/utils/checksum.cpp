/*
 * Computes SHA-256 digests piece by piece and, on top of that, the salted digest of a file as hex
 * text. The update method collects input in a 64-byte block and calls transform whenever it is
 * full; final pads the last block and writes out the state. Across calls, `length` tells both how
 * much was hashed and how full the block is, so the three methods must agree on it.
 */
#include "utils/checksum.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "utils/files.h"
#include "utils/worker.h"

namespace utils {
namespace {

constexpr std::array<uint32_t, 64> sha256_k{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr size_t ChunkSize = 65536;

uint32_t loadBigEndian(const uint8_t* bytes) {
    // Widening comes before the shift, since a byte promoted to int could be shifted into the sign
    // bit.
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

void storeBigEndian(uint8_t* bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(word >> (24 - 8 * i));
}

} // namespace

void SHA256::init() {
    state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    length = 0;
}

void SHA256::update(std::string_view bytes) {
    while (!bytes.empty()) {
        // The fill level is derived from `length`, so a full block needs no reset: the next byte
        // lands at index 0 again.
        const size_t buffered = length % BlockSize;
        const size_t count = std::min(BlockSize - buffered, bytes.size());
        std::memcpy(block.data() + buffered, bytes.data(), count);
        if (buffered + count == BlockSize) transform();
        length += count;
        bytes.remove_prefix(count);
    }
}

// The state is left as it ended, so another message with the same object needs init() first.
SHA256::Digest SHA256::final() {
    // Stored sync data is keyed by this digest, so the length field has to stay 32 bits wide. From 512 MiB on
    // the result therefore differs from the standard's.
    const auto bitCount = static_cast<uint32_t>(length * 8);
    // The padding passes through update and raises `length`, which is why the bit count is taken
    // before it. After 3 bytes of input come 0x80 and 52 zeros, up to byte 56; after 60 bytes the
    // padding runs over into a second block.
    update("\x80");
    while (length % BlockSize != BlockSize - 8) update({"\0", 1});
    storeBigEndian(&block[BlockSize - 8], 0);
    storeBigEndian(&block[BlockSize - 4], bitCount);
    // The length field was stored straight into the block, past update, so the block has to be
    // processed by hand.
    transform();

    Digest digest{};
    for (size_t i = 0; i < state.size(); ++i) storeBigEndian(&digest[4 * i], state[i]);
    return digest;
}

void SHA256::transform() {
    using std::rotr;
    std::array<uint32_t, 16> schedule;
    // These are copies; the old state is still needed for the sum at the end.
    auto [a, b, c, d, e, f, g, h] = state;
    const auto mix = [&](uint32_t constant, uint32_t word) {
        const uint32_t choice = g ^ (e & (f ^ g));
        const uint32_t majority = (a & b) | (c & (a | b));
        const uint32_t sum = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + choice + constant + word;
        // Shifting runs from h backwards so that each word takes its neighbour's old value. By the
        // next line b holds the former a, which is what the last sum needs.
        h = g, g = f, f = e, e = d + sum, d = c, c = b, b = a;
        a = sum + (rotr(b, 2) ^ rotr(b, 13) ^ rotr(b, 22)) + majority;
    };
    // Sixteen rounds unrolled keep the schedule's indexes constant and the shuffling of the eight words free,
    // while the code stays small enough for the processor's cache of decoded instructions.
#pragma GCC unroll 16
    for (size_t round = 0; round < 16; ++round) {
        schedule[round] = loadBigEndian(&block[4 * round]);
        mix(sha256_k[round], schedule[round]);
    }
    for (size_t first = 16; first < sha256_k.size(); first += 16) {
#pragma GCC unroll 16
        for (size_t i = 0; i < 16; ++i) {
            const uint32_t x = schedule[(i + 1) % 16];
            const uint32_t y = schedule[(i + 14) % 16];
            // Sixteen words serve as a ring: the entry still holds the word from 16 rounds ago,
            // and the other indexes reach back 15, 2 and 7 rounds. Round 16, for instance, builds
            // on words 0, 1, 14 and 9.
            schedule[i] += (rotr(x, 7) ^ rotr(x, 18) ^ x >> 3) + schedule[(i + 9) % 16] +
                           (rotr(y, 17) ^ rotr(y, 19) ^ y >> 10);
            mix(sha256_k[first + i], schedule[i]);
        }
    }
    const std::array mixed{a, b, c, d, e, f, g, h};
    // Adding onto the old state chains each block to all those before it.
    for (size_t i = 0; i < state.size(); ++i) state[i] += mixed[i];
}

// The salt is hashed both before and after the contents. An empty result means that the file could
// not be opened or read, or that the worker was cancelled, which is checked once per chunk; the
// worker may be null.
std::string sha256File(const std::string& path, std::string_view salt, const Worker* worker) {
    const File file = openForReading(path);
    if (!file) return {};

    SHA256 sha;
    sha.update(salt);
    std::vector<char> chunk(ChunkSize);
    while (const size_t count = std::fread(chunk.data(), 1, chunk.size(), file.get())) {
        if (worker && worker->isCancelled()) return {};
        sha.update({chunk.data(), count});
    }
    // A read error ends the loop just as the end of the file does, and must not pass for the
    // digest of a shorter file.
    if (std::ferror(file.get())) return {};
    sha.update(salt);

    constexpr std::string_view HexDigits = "0123456789abcdef";
    std::string text;
    // The high half of each byte comes first and leading zeros stay, so the text always has 64
    // digits.
    for (const uint8_t byte : sha.final()) text += {HexDigits[byte >> 4], HexDigits[byte & 15]};
    return text;
}

} // namespace utils
