#pragma once

// The bodies of the audio functions.

#include "nodeworker.h"

void auInitAnalyzer(NodeWorker& call);
void auProcessNextTile(NodeWorker& call);
void auCloseAnalyzer(NodeWorker& call);
void auSetSpectrogramColors(NodeWorker& call);
void auSetFluxColor(NodeWorker& call);
