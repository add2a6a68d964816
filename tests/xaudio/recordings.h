#pragma once

// Recordings of any format, encoded by the ffmpeg command, and reading them back.

#include "support/signals.h"
#include "support/tempdir.h"
#include "support/wav.h"
#include "xaudio/reader.h"

#include <gtest/gtest.h>

namespace fixtures {

inline std::string encode(const TempDir& folder, const std::string& wav, const std::string& name,
                          const std::string& options = "") {
    const std::string command = "ffmpeg -v error -nostdin -y -i '" + folder.write("source.wav", wav) + "' " +
                                options + " '" + folder.path(name) + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return folder.path(name);
}

inline Signal read(xaudio::Reader& reader, int frames) {
    const size_t channels = reader.getChannels();
    Signal samples(frames * channels);
    samples.resize(reader.readSamples(samples.data(), frames) * channels);
    return samples;
}

// Asks for more than the file says it has.
inline Signal readAll(const std::string& path) {
    xaudio::Reader reader(path);
    return read(reader, static_cast<int>(reader.getTotalSamples()) + 5000);
}

inline std::string failureOf(auto&& action) {
    try {
        action();
        return "no failure";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

} // namespace fixtures
