#pragma once

// The forward transform of a real signal, in about half the time of a complex one.

#include <vector>

namespace dspunits {

class RealFFT {
public:
    // The length is one that fftPrime accepts.
    explicit RealFFT(int length);

    // `data` has room for 2 * length floats and holds the samples in its first half. Afterwards it holds
    // the whole complex spectrum, as fftPrime(data, length, ForwardFFT) gives it.
    void forward(float* data) const;

private:
    int length;
    std::vector<float> twiddles; // Complex: -i * exp(-2 pi i * k / length) up to a quarter of the length.
};

} // namespace dspunits
