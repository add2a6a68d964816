/*
 * Compares fftPrime with direct summation at the lengths in frameSizes, and RealFFT with fftPrime
 * on the same samples with zero imaginary parts. Spectra alternate real and imaginary parts and
 * replace the input, so the tests keep a copy or build a second signal. The allowed error grows
 * with the square root of the length, as a typical bin of noise does.
 */
#include "dspunits/fftprime.h"

#include "dspunits/framesizes.h"
#include "dspunits/realfft.h"
#include "support/signals.h"

#include <gtest/gtest.h>

namespace dspunits {
namespace {

using Complex = std::complex<double>;

// The error of the spectrum against direct summation, as a share of a typical bin. Long transforms are
// checked at spot bins.
double errorOf(const fixtures::Signal& spectrum, const fixtures::Signal& signal, int sign) {
    const size_t n = signal.size() / 2;
    const size_t bins = n <= 512 ? n : (n <= 10000 ? 40 : 4);
    // Seeded with the length, so a run checks the same bins as the one before.
    std::mt19937 random(n);
    double worst = 0;
    for (size_t i = 0; i < bins; ++i) {
        const size_t k = bins == n ? i : random() % n;
        const Complex root = std::polar(1.0, sign * 2 * std::numbers::pi * k / n);
        Complex sum;
        // Horner's rule from the last sample down: sample j ends up multiplied by root to the
        // power j. There is no factor 1 / n, so the inverse is expected unscaled too.
        for (size_t j = n; j-- > 0;) sum = sum * root + Complex(signal[2 * j], signal[2 * j + 1]);
        worst = std::max(worst, std::abs(sum - Complex(spectrum[2 * k], spectrum[2 * k + 1])));
    }
    return worst / std::sqrt(n);
}

TEST(FFTPrime, AgreesWithDirectSummationAtEveryLength) {
    for (const FrameSizeInfo& info : frameSizes) {
        const fixtures::Signal signal = fixtures::noise(2 * info.size, 1);
        for (const int sign : {ForwardFFT, InverseFFT}) {
            fixtures::Signal spectrum = signal;
            fftPrime(spectrum.data(), info.size, sign);
            EXPECT_LT(errorOf(spectrum, signal, sign), 2e-6) << "length " << info.size << ", sign " << sign;
        }
    }
}

TEST(FFTPrime, RefusesOtherLengths) {
    // 64 values hold 32 complex numbers, enough for the longest length tried.
    fixtures::Signal data(64);
    for (const int n : {-4, 0, 17, 27, 32})
        EXPECT_THROW(fftPrime(data.data(), n, ForwardFFT), std::invalid_argument);
}

TEST(RealFFT, GivesTheWholeSpectrumOfTheComplexTransform) {
    for (const int n : {1, 2, 8, 16, 35, 60, 3960, 7920}) {
        fixtures::Signal actual = fixtures::noise(n);
        fixtures::Signal expected = fixtures::interleave({actual, fixtures::Signal(n)});
        // The second half is filled with 99, so a bin that forward fails to write shows up as a
        // large difference.
        actual.resize(expected.size(), 99);

        RealFFT(n).forward(actual.data());
        fftPrime(expected.data(), n, ForwardFFT);
        EXPECT_LT(fixtures::largestDifference(actual, expected), 2e-6 * std::sqrt(n)) << "length " << n;
    }
}

} // namespace
} // namespace dspunits
