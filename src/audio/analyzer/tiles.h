#pragma once

// The engine's one analyzer, which needs no session. Any thread but the audio thread may call these
// functions. They wait for one another, except for discardAnalyzer, and take no lock of the session.

#include "audio/analyzer/analyzer.h"

#include <string>
#include <vector>

namespace audio {

// Replaces the analyzer and answers the recording's number of frames. A failure leaves no analyzer.
int initAnalyzer(const std::string& path, TileSettings settings = {});
// As Analyzer::processNextTile, or -1 without an analyzer.
int processNextTile(const std::string& fluxPath, const std::string& rollPath);
// Once this returns, no tile is being written.
void closeAnalyzer();
// Closes without waiting, for a session that ends. A tile that is under way is still completed.
void discardAnalyzer();

void setSpectrogramColors(const std::vector<std::string>& colors);
void setFluxColor(const std::string& color);

} // namespace audio
