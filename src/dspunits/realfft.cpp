#include "dspunits/realfft.h"

#include "dspunits/butterfly.h"
#include "dspunits/fftprime.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace dspunits {

namespace {

using butterfly::Complex2;

void spreadToComplex(float* data, size_t count) {
    for (size_t i = count; i-- > 0;) {
        data[2 * i] = data[i];
        data[2 * i + 1] = 0;
    }
}

Complex2 binsAt(const float* spectrum, size_t bin) {
    Complex2 bins;
    butterfly::load(bins, spectrum + 2 * bin);
    return bins;
}

// The spectrum of a real signal continues with its own conjugates in reverse.
Complex2 mirrored(Complex2 bins) {
    return __builtin_shufflevector(bins, bins, 2, 3, 0, 1) * Complex2{1, -1, 1, -1};
}

Complex2 product(Complex2 left, Complex2 right) {
    Complex2 turned = left;
    butterfly::timesI(turned);
    return left * __builtin_shufflevector(right, right, 0, 0, 2, 2) +
           turned * __builtin_shufflevector(right, right, 1, 1, 3, 3);
}

} // namespace

RealFFT::RealFFT(int length) : length(length) {
    for (int k = 0; k <= length / 4; ++k) {
        const double angle = -2 * std::numbers::pi * k / length;
        twiddles.push_back(static_cast<float>(std::sin(angle)));
        twiddles.push_back(static_cast<float>(-std::cos(angle)));
    }
}

void RealFFT::forward(float* data) const {
    const auto size = static_cast<size_t>(length);
    if (size % 8 != 0) {
        spreadToComplex(data, size);
        fftPrime(data, length, ForwardFFT);
        return;
    }

    // The even samples serve as real parts and the odd ones as imaginary parts of half as many values.
    fftPrime(data, length / 2, ForwardFFT);

    const size_t half = size / 2;
    const float evenSum = data[0];
    const float oddSum = data[1];
    butterfly::store(butterfly::Complex1{evenSum + oddSum, 0}, data);
    butterfly::store(butterfly::Complex1{evenSum - oddSum, 0}, data + 2 * half);

    // Symmetry tells the two spectra apart. Each round makes two bins in every quarter of the whole one.
    for (size_t k = 1; k < half / 2; k += 2) {
        const Complex2 bins = 0.5f * binsAt(data, k);
        const Complex2 opposite = 0.5f * mirrored(binsAt(data, half - k - 1));
        const Complex2 even = bins + opposite;
        const Complex2 odd = product(bins - opposite, binsAt(twiddles.data(), k));
        butterfly::store(even + odd, data + 2 * k);
        butterfly::store(mirrored(even - odd), data + 2 * (half - k - 1));
        butterfly::store(even - odd, data + 2 * (half + k));
        butterfly::store(mirrored(even + odd), data + 2 * (size - k - 1));
    }
}

} // namespace dspunits
