/*
 * Tests the path from samples to spectra, note levels and tuning. Transforms of noise are compared
 * with a slow direct sum, and the units behind them get artificial spectra whose interpolated
 * values are known in advance. The multi-band units and the tuner are also run on synthetic tones.
 * Units that map bins to pitches need initSampleRate before they can give a result, and one test
 * pins down the errors raised without it.
 */
#include "dspunits/spectrum/magnitudeunit.h"
#include "dspunits/spectrum/multibandfftunit.h"
#include "dspunits/spectrum/multibandlogmagnunit.h"
#include "dspunits/spectrum/stftunit.h"
#include "dspunits/spectrum/tunerunit.h"
#include "dspunits/spectrum/tuning.h"

#include "support/collector.h"
#include "support/signals.h"
#include "support/tempdir.h"
#include "support/throwstext.h"
#include "support/wav.h"

namespace {

using namespace dspunits;
using namespace fixtures;
using testing::Each;
using testing::FloatNear;
using testing::Pointwise;

constexpr double FullTurn = 2 * std::numbers::pi;

// The Hann-windowed spectrum of the values from `start` on, by its definition. Frequencies are in turns per
// value, and the signal is zero before it begins.
Values directSpectrum(const Signal& signal, int start, int length, int bins, double first, double step) {
    // Real and imaginary parts alternate, in the same layout as the frames of the units under
    // test.
    Values spectrum;
    for (int bin = 0; bin < bins; ++bin) {
        std::complex<double> sum;
        // A window that starts before the signal skips its leading part but keeps its weights in
        // place: with start = -24 the sum begins at i = 24, not at the left edge of the window.
        for (int i = std::max(0, -start); i < length; ++i) {
            const double weight = 0.5 - 0.5 * std::cos(FullTurn * i / (length - 1));
            // The exponent is positive, so the caller chooses the direction: the FFT test passes a
            // negative step, the STFT test a positive one. A window reaching past the end makes
            // at() throw, so callers must stay inside the signal.
            sum += signal.at(start + i) * weight * std::polar(1.0, FullTurn * (first + bin * step) * i);
        }
        spectrum.insert(spectrum.end(), {static_cast<float>(sum.real()), static_cast<float>(sum.imag())});
    }
    return spectrum;
}

// A spectrum whose power in each bin is the bin's index, so that interpolating it gives back the position.
Values rampSpectrum(int bins) {
    // The imaginary part carries the root of the index: bin 9 holds {0, 3}, whose power is 9.
    Values spectrum;
    for (int bin = 0; bin < bins; ++bin)
        spectrum.insert(spectrum.end(), {0, std::sqrt(static_cast<float>(bin))});
    return spectrum;
}

double hertzOf(double note) {
    // Note 69 is 440 Hz and each 12 notes double it, so note 57 is 220 Hz.
    return 440 * std::exp2((note - 69) / 12);
}

TEST(FFTUnit, CentresItsWindowsOnTheHopsOfTheMonoSum) {
    constexpr int Size = 48;
    constexpr int Hop = 12;
    for (const int step : {1, 2}) {
        const Signal stereo = noise(2 * 10 * Hop * step);
        Signal mono;
        // The channels are added, not averaged, and a step of 2 skips every second stereo pair.
        for (size_t i = 0; i < stereo.size(); i += 2 * step) mono.push_back(stereo[i] + stereo[i + 1]);

        FFTUnit fft({.frameSize = Size, .overlap = 4, .channels = 2, .step = step});
        Collector out(fft);
        // 40 values are 20 stereo pairs, which ends in the middle of a hop, so the unit has to
        // carry the rest over to the next call.
        fft.receive(Frame(stereo).first(40));
        fft.receive(Frame(stereo).subspan(40));
        fft.finish();

        ASSERT_EQ(out.frames.size(), 10);
        // Window 8 covers values 72 to 119, the last of the 120. Window 9 would reach past the
        // end, and the unit gives zeros for it.
        for (int k = 0; k < 9; ++k) {
            const Values expected = directSpectrum(mono, k * Hop - Size / 2, Size, Size, 0, -1.0 / Size);
            EXPECT_THAT(out.frames[k], Pointwise(FloatNear(1e-4), expected)) << k;
        }
        EXPECT_THAT(out.frames.back(), Each(0));
    }
}

TEST(STFTUnit, BeginsItsWindowsOnTheHops) {
    constexpr float Rate = 20.3f;
    STFTUnit stft({.windowSeconds = 8, .overlap = 4, .minHz = 1.6f, .maxHz = 3.6f, .stepHz = 0.25f});
    stft.initSampleRate(Rate, Rate);
    Collector out(stft);
    // Eight seconds at this rate are 162.4 values. The length is instead four whole hops of 41, so
    // that the overlap comes out even.
    ASSERT_EQ(stft.getWindowLength(), 164);
    // The limits are cut down to multiples of the step, 1.6 to 1.5 and 3.6 to 3.5. The upper one
    // is exclusive: eight bins run from 1.5 to 3.25.
    EXPECT_EQ(stft.getLastHz(), 3.5f);

    const Signal signal = noise(6 * 41);
    stft.receive(signal);
    // The third window covers values 82 to 245 and ends exactly with the signal, so three frames
    // are complete before finish.
    ASSERT_EQ(out.frames.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const Values expected = directSpectrum(signal, k * 41, 164, 8, 1.5 / Rate, 0.25 / Rate);
        EXPECT_THAT(out.frames[k], Pointwise(FloatNear(1e-3), expected)) << k;
    }
    stft.finish();
    EXPECT_EQ(out.frames.size(), 6 + 1);
}

TEST(STFTUnit, TruncatesItsLimitsInSinglePrecision) {
    // As a float, 1 / 60 is slightly too large. 1.5 divided by it falls just short of 90 and is
    // cut to 89, and 3.5 gives 209 instead of 210. In double precision the limits could come out
    // one step higher.
    const STFTUnit stft({8, 1, 1.5f, 3.5f, 1 / 60.0f});
    EXPECT_FLOAT_EQ(stft.getFirstHz(), 89 / 60.0f);
    EXPECT_FLOAT_EQ(stft.getLastHz(), 209 / 60.0f);
}

TEST(SpectrumUnits, RefuseToWorkWithoutARate) {
    const auto invalidRate = throwsText("Invalid sample rate");
    STFTUnit stft({8, 1, 1, 2, 0.5f});
    EXPECT_THAT([&] { stft.getSampleRateOut(); }, throwsText("Sample rate not available"));
    EXPECT_THAT([&] { stft.receive(Values{1}); }, invalidRate);
    EXPECT_THAT([&] { stft.initSampleRate(0, 0); }, invalidRate);
    // At this rate the window of eight seconds would hold 0.08 values.
    EXPECT_THAT([&] { stft.initSampleRate(0.01f, 5); }, invalidRate);

    LogMagnUnit logMagn({.maxNote = 10});
    EXPECT_THAT([&] { logMagn.receive(rampSpectrum(8)); }, invalidRate);
    // Wiring hands the rate down, and the source has none yet, so connecting the two already
    // fails.
    EXPECT_THAT([&] { MultiBandFFTUnit({16}, 2).addOutput(&logMagn); }, invalidRate);

    TunerUnit tuner;
    EXPECT_EQ(tuner.getPitchShiftCents(), 0);
    // Receiving works without a rate. The error comes when the shift is asked for, and with no
    // spectrum at all the answer is simply 0.
    tuner.receive(rampSpectrum(8));
    EXPECT_THAT([&] { tuner.getPitchShiftCents(); }, invalidRate);
}

TEST(MagnitudeUnit, GivesOneValuePerBin) {
    MagnitudeUnit unit;
    Collector out(unit);
    unit.receive(Values{3, -4, 0, 2});
    EXPECT_EQ(out.frames, (Frames{{5, 2}}));
}

TEST(LogMagnUnit, SamplesTheTunedGridAndStaysInsideTheSpectrum) {
    constexpr int Bins = 3960;
    // Besides usual settings the cases cover a rate at which the upper notes lie beyond the
    // spectrum, limits outside the 128 notes, and a range whose minimum exceeds its maximum and is
    // therefore empty.
    const std::pair<LogMagnParams, float> cases[] = {
        {{12, 116, 0, 10, false, 1}, 44100},  {{60, 70, -50, 1, false, 1}, 44100},
        {{24, 36, 49, 10, false, 8}, 22050},  {{12, 116, 0, 10, false, 1}, 1000},
        {{-24, 500, 0, 10, false, 1}, 48000}, {{200, 100, 0, 10, false, 1}, 48000},
    };
    for (const auto& [params, rate] : cases) {
        LogMagnUnit unit(params);
        unit.initSampleRate(1, rate);
        unit.receive(rampSpectrum(Bins));
        ASSERT_EQ(unit.getOutput().size(), 128 * params.binsPerNote);
        for (int i = 0; i < 128 * params.binsPerNote; ++i) {
            // With several values per note the grid starts half a note early. At ten per note,
            // value 695 is pitch 69, or 440 Hz. At 44100 Hz and step 1 that is position 440 * 3960
            // / 44100 = 39.51, and the output is its root, 6.29.
            const double pitch = 1.0 * i / params.binsPerNote - (params.binsPerNote > 1 ? 0.5 : 0);
            const double position = hertzOf(pitch + params.tuningCents / 100.0) * Bins * params.step / rate;
            const int note = i / params.binsPerNote;
            // Interpolation also needs the bin after the position, so the last bin itself is out
            // of reach and gives 0.
            const bool isRead = note >= params.minNote && note < params.maxNote && position < Bins - 1;
            ASSERT_NEAR(unit.getOutput()[i], isRead ? std::sqrt(position) : 0, 1e-3)
                << rate << " Hz, value " << i;
        }
    }
}

TEST(LogMagnUnit, CompressesPowerOnTheLogScale) {
    LogMagnUnit unit({0, 128, 0, 10, true, 1});
    unit.initSampleRate(1, 44100);
    // Both parts squared add up to a power of 99. The scale gives log10(1 + 99) = 2, and the
    // output is the root of that.
    unit.receive(Values(2 * 7920, std::sqrt(99 / 2.0f)));
    EXPECT_THAT(unit.getOutput(), Each(FloatNear(std::sqrt(2.0f), 1e-5)));
}

TEST(MultiBandUnits, ShowABurstOfEveryBandAtTheSameFrame) {
    constexpr int Hop = 990;
    constexpr int Blocks = 120;
    constexpr int Centre = 50;
    constexpr int Notes[] = {18, 30, 42, 54, 66};
    Signal signal(Blocks * Hop);
    for (const int note : Notes) {
        const Signal tone = sine(hertzOf(note), 16 * Hop, 0.2);
        for (size_t i = 0; i < tone.size(); ++i) {
            // A half sine fades each tone in and out over 16 hops, so its loudest point lies at
            // block 50.
            signal[(Centre - 8) * Hop + i] += tone[i] * std::sin(std::numbers::pi * i / tone.size());
        }
    }

    MultiBandFFTUnit fft({7920, 8, 1, 1}, 4);
    MultiBandLogMagnUnit logMagn({12, 116, 0, 10, false, 1}, 4, 8);
    Collector out(logMagn);
    fft.initSampleRate(44100, 44100);
    fft.addOutput(&logMagn);
    for (int block = 0; block < Blocks; ++block) fft.receive(Frame(signal).subspan(block * Hop, Hop));
    // The output lags 30 frames behind to line the bands up. finish has to deliver the rest, so
    // that there is one frame per block.
    EXPECT_EQ(out.frames.size(), Blocks - 30);
    fft.finish();
    ASSERT_EQ(out.frames.size(), Blocks);

    for (const int note : Notes) {
        // Value 5 of the ten is the exact pitch of the note, since the grid starts half a note
        // early.
        const auto level = [note](const Values& frame) { return frame[10 * note + 5]; };
        const auto loudest = std::ranges::max_element(out.frames, {}, level);
        // Note 18 is above the minimum of 12 but below the lowest of the four bands, so it must
        // stay silent.
        if (note < 24) {
            EXPECT_EQ(level(*loudest), 0);
            continue;
        }
        // The last band has no delay line, and trails the others a little.
        EXPECT_NEAR(loudest - out.frames.begin(), Centre, note < 36 ? 2 : 1) << note;
        EXPECT_GT(level(*loudest), 100) << note;
    }
}

TEST(Tuner, FindsTheDetuningOfRichNotes) {
    const TempDir dir;
    for (const int rate : {22050, 44100, 48000}) {
        for (const int cents : {-30, 0, 30}) {
            Signal signal;
            // Each note lasts a quarter of a second and has eight partials. Some of these miss the
            // tempered notes by themselves, the fifth by about 14 cents, so the estimate may be
            // off by 5 cents.
            for (const int note : {52, 57, 64, 71}) {
                Signal rich(rate / 4);
                for (int overtone = 1; overtone <= 8; ++overtone) {
                    const Signal partial =
                        sine(overtone * hertzOf(note + cents / 100.0), rich.size(), 0.3 / overtone, rate);
                    std::ranges::transform(rich, partial, rich.begin(), std::plus());
                }
                signal.insert(signal.end(), rich.begin(), rich.end());
            }
            EXPECT_NEAR(estimateTuning(dir.write("notes.wav", wavFile(signal, 1, rate)), nullptr), cents, 5)
                << rate;
        }
    }
}

TEST(Tuner, CopesWithSilenceTiesAndARateBelowItsNotes) {
    // Silence gives 0. A flat spectrum favours no shift, and the tie settles at -50. At a rate of
    // 100 the notes lie beyond the spectrum, which again gives 0.
    const std::tuple<float, float, int> cases[] = {
        {44100, 0, 0}, {44100, 1, -50}, {300, 1, -50}, {100, 1, 0}};
    TunerUnit tuner;
    for (const auto& [rate, level, cents] : cases) {
        // The tuner is shared by the cases, so the spectrum of the one before has to be cleared
        // first.
        tuner.reset();
        tuner.initSampleRate(1, rate);
        tuner.receive(Values(2 * 3960, level));
        EXPECT_EQ(tuner.getPitchShiftCents(), cents) << rate;
    }
}

} // namespace
