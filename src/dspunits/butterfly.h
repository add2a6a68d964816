#pragma once

// The short transforms from which fftPrime is built, each on several complex values side by side.
//
// Everything here is inlined and takes its vectors by reference, so that it is compiled for the instruction
// set of its caller.

#include <array>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <utility>

namespace dspunits::butterfly {

// One, two and four interleaved complex values.
using Complex1 = float __attribute__((vector_size(8)));
using Complex2 = float __attribute__((vector_size(16)));
using Complex4 = float __attribute__((vector_size(32)));

// A vector seen as doubles, so that a complex value moves into or out of a lane in one piece.
template <size_t Bytes>
struct Doubles {
    using Type [[gnu::vector_size(Bytes)]] = double;
};

struct Root {
    float re;
    float im;
};

// The powers of exp(2 pi i / Size), summed from the series because std::cos is no constant expression.
template <int Size>
constexpr std::array<Root, Size> Roots = [] {
    constexpr int Terms = 40;
    std::array<Root, Size> roots{};
    for (int k = 0; k < Size; ++k) {
        double re = 0;
        double im = 0;
        double termRe = 1;
        double termIm = 0;
        for (int n = 1; n <= Terms; ++n) {
            re += termRe;
            im += termIm;
            const double factor = 2 * std::numbers::pi * k / Size / n;
            termRe = -factor * std::exchange(termIm, factor * termRe);
        }
        roots[k] = {static_cast<float>(re), static_cast<float>(im)};
    }
    return roots;
}();

template <class Vector>
[[gnu::always_inline]] inline void load(Vector& value, const float* source) {
    std::memcpy(&value, source, sizeof value);
}

template <class Vector>
[[gnu::always_inline]] inline void store(const Vector& value, float* destination) {
    std::memcpy(destination, &value, sizeof value);
}

template <class Vector, size_t... Index>
[[gnu::always_inline]] inline void timesI(Vector& value, std::index_sequence<Index...> /*floats*/) {
    value =
        __builtin_shufflevector(value, value, (Index ^ 1)...) * Vector{(Index % 2 == 0 ? -1.0f : 1.0f)...};
}

template <class Vector>
[[gnu::always_inline]] inline void timesI(Vector& value) {
    timesI(value, std::make_index_sequence<sizeof(Vector) / sizeof(float)>());
}

// Inputs j and Size - j meet the same cosines and opposite sines, and so do the outputs.
template <int Size, class Vector>
[[gnu::always_inline]] inline void transformOdd(Vector* x) {
    constexpr int Pairs = Size / 2;
    const Vector first = x[0];
    Vector sums[Pairs];
    Vector differences[Pairs];
#pragma GCC unroll 16
    for (int j = 0; j < Pairs; ++j) {
        sums[j] = x[j + 1] + x[Size - 1 - j];
        differences[j] = x[j + 1] - x[Size - 1 - j];
        timesI(differences[j]);
        x[0] += sums[j];
    }
#pragma GCC unroll 16
    for (int k = 1; k <= Pairs; ++k) {
        Vector even = first + sums[0] * Roots<Size>[k].re;
        Vector odd = differences[0] * Roots<Size>[k].im;
#pragma GCC unroll 16
        for (int j = 1; j < Pairs; ++j) {
            even += sums[j] * Roots<Size>[(j + 1) * k % Size].re;
            odd += differences[j] * Roots<Size>[(j + 1) * k % Size].im;
        }
        x[k] = even + odd;
        x[Size - k] = even - odd;
    }
}

template <int Size, class Vector>
[[gnu::always_inline]] inline void transformPowerOfTwo(Vector* x) {
    if constexpr (Size > 1) {
        constexpr int Half = Size / 2;
        Vector even[Half];
        Vector odd[Half];
#pragma GCC unroll 16
        for (int j = 0; j < Half; ++j) {
            even[j] = x[2 * j];
            odd[j] = x[2 * j + 1];
        }
        transformPowerOfTwo<Half>(even);
        transformPowerOfTwo<Half>(odd);
#pragma GCC unroll 16
        for (int k = 0; k < Half; ++k) {
            Vector turned = odd[k];
            if (k > 0) timesI(turned);
            if (k > 0 && 2 * k != Half) turned = odd[k] * Roots<Size>[k].re + turned * Roots<Size>[k].im;
            x[k] = even[k] + turned;
            x[k + Half] = even[k] - turned;
        }
    }
}

// Replaces x[k] by the sum over j of x[j] * exp(2 pi i * j * k / Size).
template <int Size, class Vector>
[[gnu::always_inline]] inline void transform(Vector* x) {
    if constexpr (Size % 2 == 0) {
        transformPowerOfTwo<Size>(x);
    } else {
        transformOdd<Size>(x);
    }
}

} // namespace dspunits::butterfly
