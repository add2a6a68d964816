#pragma once

// The one MP3 export that runs at a time, a block for each step. Any thread may call; the calls wait for one
// another and for nothing else.

#include "audio/stretcher.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace audio {

// The most frames of one step.
constexpr int encoderSamples = Stretcher::getLatencySamples();

enum class ExportKind { Recording, Score };

class ExportSource {
public:
    virtual ~ExportSource() = default;

    virtual int getChannels() const = 0;
    virtual int getSampleRate() const = 0;
    virtual int64_t getTotalSamples() const = 0;

    // Writes the next interleaved frames, encoderSamples at most, into a buffer of silence.
    virtual void render(float* output, int frames) = 0;
};

// Ends the running export, opens the source, and only then creates the MP3 file, which must not be the
// source's own. Returns the total of frames, to which the steps add up.
int64_t startExport(ExportKind kind, const std::string& sourcePath, const std::string& mp3Path,
                    const std::function<std::unique_ptr<ExportSource>()>& openSource);

// Returns the frames encoded, 0 at the end. Throws when no export of the kind is running.
int stepExport(ExportKind kind);

// Ends the running export of either kind; one of the other kind with a warning. Throws when the file of an
// export of this kind could not be written whole.
void closeExport(ExportKind kind);

} // namespace audio
