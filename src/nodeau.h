/*
 * The method table in node.cpp binds these functions to their JavaScript names, and runBody calls
 * them, on a lane's thread or on the JavaScript thread. Parameters and results both travel in the
 * NodeWorker, so a new body needs only a declaration here and a row there.
 */
#pragma once

// The bodies of the audio functions.

#include "nodeworker.h"

void auInit(NodeWorker& call);
void auClose(NodeWorker& call);
void auGetDevice(NodeWorker& call);
void auSetDevice(NodeWorker& call);
void auGetDeviceList(NodeWorker& call);
void auGetSampleRate(NodeWorker& call);
void auGetWaveformResolution(NodeWorker& call);
void auSetPlaybackTimeCallback(NodeWorker& call);
void auSetDeviceChangeCallback(NodeWorker& call);
void auInitAnalyzer(NodeWorker& call);
void auProcessNextTile(NodeWorker& call);
void auPlay(NodeWorker& call);
void auPause(NodeWorker& call);
void auSeek(NodeWorker& call);
void auGetPlaybackTime(NodeWorker& call);
void auTest(NodeWorker& call);
void auFinishTest(NodeWorker& call);
void auSetSpeed(NodeWorker& call);
void auSetLoop(NodeWorker& call);
void auSetLoopTimes(NodeWorker& call);
void auMix(NodeWorker& call);
void auCloseAnalyzer(NodeWorker& call);
void auSetSpectrogramColors(NodeWorker& call);
void auSetFluxColor(NodeWorker& call);

// These two use the file lane, so their Async forms need not wait for playback calls.
void auSaveArtwork(NodeWorker& call);
void auGetTags(NodeWorker& call);

void auInitEncoder(NodeWorker& call);
void auEncodeNextFrame(NodeWorker& call);
void auCloseEncoder(NodeWorker& call);
void auInitSynthEncoder(NodeWorker& call);
void auEncodeNextSynthFrame(NodeWorker& call);
void auCloseSynthEncoder(NodeWorker& call);
