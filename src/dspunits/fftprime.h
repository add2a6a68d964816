#pragma once

// The engine's Fourier transform. Transforms allocate nothing and may run on any thread.
// RealFFT is faster for a real signal.

namespace dspunits {

constexpr int ForwardFFT = -1;
constexpr int InverseFFT = 1;

// Transforms n interleaved complex values in place, in natural order and unscaled:
// Z[k] is the sum over j of z[j] * exp(sign * 2 pi i * j * k / n).
// n is a product of pairwise coprime factors up to 16; any other length throws std::invalid_argument.
void fftPrime(float* data, int n, int sign);

} // namespace dspunits
