// The engine's FFT against FFTW's best plan for a complex transform in single precision.

#include "bench/support/bench.h"
#include "dspunits/fftprime.h"
#include "dspunits/realfft.h"

#include <fftw3.h>

namespace {

// Transforming zeros takes as long as anything else, and never overflows however often it is repeated.
double microseconds(auto&& transform) {
    constexpr int Repeats = 50;
    const auto repeat = [&] {
        for (int i = 0; i < Repeats; ++i) transform();
    };
    return bench::seconds(repeat, 200) / Repeats * 1e6;
}

void compareAt(int n) {
    fftwf_complex* input = fftwf_alloc_complex(n);
    fftwf_complex* output = fftwf_alloc_complex(n);
    fftwf_plan plan = fftwf_plan_dft_1d(n, input, output, FFTW_FORWARD, FFTW_MEASURE);
    float* data = input[0];
    std::fill_n(data, 2 * n, 0.0f);

    const dspunits::RealFFT realFFT(n);
    const double theirs = microseconds([&] { fftwf_execute(plan); });
    const double ours = microseconds([&] { dspunits::fftPrime(data, n, dspunits::ForwardFFT); });
    const std::string name = "FFT of " + std::to_string(n);
    bench::report(name, ours, "us");
    bench::report(name + ", real signal", microseconds([&] { realFFT.forward(data); }), "us");
    bench::report(name + ", time over FFTW's", ours / theirs, "x", bench::atMost(2.5));

    fftwf_destroy_plan(plan);
    fftwf_free(input);
    fftwf_free(output);
}

} // namespace

int main() {
    for (const int n : {3960, 4368, 7920}) compareAt(n);
}
