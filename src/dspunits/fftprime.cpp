// A prime-factor transform. Because the factors of the length are coprime, a value's remainders by them
// are its coordinates in a grid, and a short transform along each axis gives the whole one, in place and
// without twiddle factors.
#include "dspunits/fftprime.h"

#include "dspunits/butterfly.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace dspunits {

namespace {

using butterfly::Complex1;
using butterfly::Complex2;
using butterfly::Complex4;

constexpr int LongestLength = 16 * 13 * 11 * 9 * 7 * 5;

// Multiples of four in this range, the engine's own lengths among them, are rearranged on the stack for SIMD.
constexpr int ShortestOnStack = 64;
constexpr int LongestOnStack = 8192;

template <class Vector>
constexpr int Lanes = sizeof(Vector) / (2 * sizeof(float));

// A length is valid exactly when it divides the longest one.
bool isValidLength(int n) {
    return n > 0 && LongestLength % n == 0;
}

// Where the inputs and outputs of the short transforms along one axis lie.
//
// Seen as Factor rows, the data has one short transform in each column. An element's coordinate is its index
// modulo Factor, so the order of the rows turns by one place from each column to the next.
template <int Factor>
class Axis {
public:
    // Each element is `width` complex values.
    Axis(int columns, int width, int sign) {
        const int rowLength = columns * width;
        const int inputStep = inverseOf(columns);

        // The axis wants another root than the butterfly's, which merely reorders the outputs.
        const int reordering = sign > 0 ? rowLength % Factor : Factor - rowLength % Factor;
        outputTurn = inverseOf(reordering);

        for (int i = 0; i < 2 * Factor; ++i) {
            inputs[i] = i * inputStep % Factor * rowLength * 2;
            outputs[i] = i * reordering * inputStep % Factor * rowLength * 2;
        }
    }

    // The distances in floats from the top of a column to the butterfly's inputs and outputs.
    const int* inputsOf(unsigned column) const { return inputs + Factor - column % Factor; }
    const int* outputsOf(unsigned column) const { return outputs + Factor - column * outputTurn % Factor; }

private:
    static int inverseOf(int number) {
        int inverse = 1;
        while (inverse * number % Factor != 1) ++inverse;
        return inverse;
    }

    int inputs[2 * Factor];
    int outputs[2 * Factor];
    unsigned outputTurn;
};

// Transforms one axis of n elements, each of them `width` independent complex values.
template <int Factor, class Vector>
[[gnu::always_inline]] inline void transformAxis(float* data, int n, int width, int sign) {
    const int columns = n / Factor;
    const Axis<Factor> axis(columns, width, sign);
    for (int column = 0; column < columns; ++column) {
        const int* inputs = axis.inputsOf(column);
        const int* outputs = axis.outputsOf(column);
        for (int lane = 0; lane < width; lane += Lanes<Vector>, data += 2 * Lanes<Vector>) {
            Vector x[Factor];
#pragma GCC unroll 16
            for (int j = 0; j < Factor; ++j) butterfly::load(x[j], data + inputs[j]);
            butterfly::transform<Factor>(x);
#pragma GCC unroll 16
            for (int k = 0; k < Factor; ++k) butterfly::store(x[k], data + outputs[k]);
        }
    }
}

// Transforms the axes of those factors that are the whole power of their prime in n.
template <class Vector, int Factor, int... Others>
[[gnu::always_inline]] inline void transformAxes(float* data, int n, int width, int sign) {
    if (n % Factor == 0 && std::gcd(n / Factor, Factor) == 1)
        transformAxis<Factor, Vector>(data, n, width, sign);
    if constexpr (sizeof...(Others) > 0) transformAxes<Vector, Others...>(data, n, width, sign);
}

// Transforms the axis of the power of two, a column in each lane, and leaves each column's outputs side by
// side in `grid`.
template <int Factor, class Vector>
[[gnu::always_inline]] inline void transformIntoGrid(const float* data, float* grid, int columns, int sign) {
    using Values = typename butterfly::Doubles<sizeof(Vector)>::Type;

    const Axis<Factor> axis(columns, 1, sign);
    for (int next = 0; next < columns; next += Lanes<Vector>) {
        // The last round overlaps the one before, as the number of columns is odd.
        const ptrdiff_t first = std::min(next, columns - Lanes<Vector>);
        const int* inputs = axis.inputsOf(static_cast<unsigned>(first));
        Vector x[Factor];
#pragma GCC unroll 16
        for (int j = 0; j < Factor; ++j) {
            Values values{};
#pragma GCC unroll 4
            for (int lane = 0; lane < Lanes<Vector>; ++lane) {
                double value = 0;
                butterfly::load(value, data + 2 * (first + lane) + inputs[(Factor + j - lane) % Factor]);
                values[lane] = value;
            }
            x[j] = reinterpret_cast<Vector>(values);
        }
        butterfly::transform<Factor>(x);
#pragma GCC unroll 16
        for (int k = 0; k < Factor; ++k) {
#pragma GCC unroll 4
            for (int lane = 0; lane < Lanes<Vector>; ++lane) {
                const double value = reinterpret_cast<Values>(x[k])[lane];
                butterfly::store(value, grid + 2 * ((first + lane) * Factor + k));
            }
        }
    }
}

// If this is a call, g++ returns from the AVX code without clearing the upper halves of the registers, and
// all SSE code after it runs several times slower.
template <int Factor>
[[gnu::always_inline]] inline void copyFromGrid(const float* grid, float* data, int columns, int sign) {
    const Axis<Factor> axis(columns, 1, sign);
    for (int column = 0; column < columns; ++column, data += 2) {
        const int* outputs = axis.outputsOf(column);
#pragma GCC unroll 16
        for (int k = 0; k < Factor; ++k, grid += 2) std::memcpy(data + outputs[k], grid, sizeof(Complex1));
    }
}

// With the even axis laid out contiguously, the odd axes are transformed on whole vectors.
template <class Vector>
[[gnu::always_inline]] inline void transformOnStack(float* data, int n, int sign) {
    alignas(Vector) float grid[2 * LongestOnStack];
    const int even = std::gcd(n, 16);
    const int columns = n / even;

    if (even == 16) transformIntoGrid<16, Vector>(data, grid, columns, sign);
    if (even == 8) transformIntoGrid<8, Vector>(data, grid, columns, sign);
    if (even == 4) transformIntoGrid<4, Vector>(data, grid, columns, sign);

    transformAxes<Vector, 13, 11, 9, 7, 5, 3>(grid, columns, even, sign);

    if (even == 16) copyFromGrid<16>(grid, data, columns, sign);
    if (even == 8) copyFromGrid<8>(grid, data, columns, sign);
    if (even == 4) copyFromGrid<4>(grid, data, columns, sign);
}

#ifdef __x86_64__
[[gnu::target("avx2,fma")]] void transformWithAVX2(float* data, int n, int sign) {
    transformOnStack<Complex4>(data, n, sign);
}
#endif

void transformWithSIMD(float* data, int n, int sign) {
#ifdef __x86_64__
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return transformWithAVX2(data, n, sign);
#endif
    transformOnStack<Complex2>(data, n, sign);
}

} // namespace

void fftPrime(float* data, int n, int sign) {
    if (!isValidLength(n)) throw std::invalid_argument("Invalid FFT length");

    if (n % 4 == 0 && n >= ShortestOnStack && n <= LongestOnStack) {
        transformWithSIMD(data, n, sign);
    } else {
        transformAxes<Complex1, 16, 13, 11, 9, 8, 7, 5, 4, 3, 2>(data, n, 1, sign);
    }
}

} // namespace dspunits
