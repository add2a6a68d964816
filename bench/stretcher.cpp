// The stretcher against Rubber Band's faster engine, each from a WAV file to a file, on one thread.

#include "audio/stretcher.h"
#include "bench/support/bench.h"
#include "support/signals.h"
#include "support/tempdir.h"
#include "support/wav.h"
#include "xaudio/reader.h"

namespace {

// Writes a minute of stereo noise to a WAV file, then has both stretchers turn that same file into
// another, once at a changed speed and once at a changed pitch. Opening, reading and writing files
// count on both sides, and starting the process counts for the command-line program.
constexpr int Seconds = 60;
constexpr int Rate = 44100;
constexpr int BlockFrames = 2048;

void stretchFile(const std::string& source, const std::string& destination, const audio::Stretch& stretch) {
    xaudio::Reader reader(source);
    audio::Stretcher stretcher(Rate, 2);
    std::ofstream file(destination, std::ios::binary);
    // The output block has a fixed size and the speed sets how much input fills it: at 0.75, 1536
    // frames are read for 2048 written, so the result lasts a third longer. Buffers hold two
    // samples a frame.
    const auto inFrames = static_cast<int>(BlockFrames * stretch.speed);
    fixtures::Signal input(2 * inFrames);
    fixtures::Signal output(2 * BlockFrames);
    while (reader.readSamples(input.data(), inFrames) > 0) {
        stretcher.processSamples(input.data(), output.data(), inFrames, BlockFrames, stretch.pitch,
                                 stretch.cents);
        file.write(reinterpret_cast<const char*>(output.data()), std::ssize(output) * sizeof(float));
    }
}

} // namespace

int main() {
    // Noise has the most spectral peaks, so it is the hardest case.
    const fixtures::TempDir folder;
    const fixtures::Signal noise = fixtures::noise(2 * Seconds * Rate, 0.1f);
    const std::string source =
        folder.write("in.wav", fixtures::wavFile(noise, 2, Rate, fixtures::WavFormat::Int16));

    const auto compare = [&](const std::string& name, const audio::Stretch& stretch,
                             const std::string& option) {
        const std::string command = "rubberband -q -2 --no-threads " + option + " '" + source + "' '" +
                                    folder.path("out.wav") + "' 2>/dev/null";
        const double ours = bench::seconds([&] { stretchFile(source, folder.path("out.raw"), stretch); });
        const double theirs = bench::seconds(
            [&] {
                // A command that fails at once would otherwise pass for a very fast run.
                if (std::system(command.c_str()) != 0) throw std::runtime_error("Failed: " + command);
            },
            3);
        // Seconds of audio for one second of work: 60 seconds stretched in half a second give 120.
        bench::report(name + ", times real time", Seconds / ours, "x");
        bench::report(name + ", times Rubber Band's speed", theirs / ours, "x", bench::atLeast(6));
    };
    compare("Stretcher at speed 0.75", {.speed = 0.75}, "--tempo 0.75");
    compare("Stretcher at +2 semitones", {.pitch = 2}, "--pitch 2");
}
