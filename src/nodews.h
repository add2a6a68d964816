/*
 * Declares the workspace operations, which all share one signature: each takes the NodeWorker of
 * its call by mutable reference and returns nothing. Arguments come from that object, and results
 * have no other way back through the signature, so a new operation that keeps this shape can be
 * started in the same way as the rest.
 */
#pragma once

// The bodies of the workspace functions. Those in the workspace's lane run under its lock, in both forms.

#include "nodeworker.h"

void wsReadInfo(NodeWorker& call);
void wsOpen(NodeWorker& call);
void wsOpenScore(NodeWorker& call);
void wsOpenSession(NodeWorker& call);
void wsClose(NodeWorker& call);
void wsGetScore(NodeWorker& call);
void wsSaveScore(NodeWorker& call);
void wsGetSync(NodeWorker& call);
void wsSetSync(NodeWorker& call);
void wsClearSync(NodeWorker& call);
void wsAutoSync(NodeWorker& call);
void wsCancelAutoSync(NodeWorker& call);
void wsSetSyncData(NodeWorker& call);
void wsSetSyncPointsForAudio(NodeWorker& call);
void wsGetInfo(NodeWorker& call);
void wsSetInfo(NodeWorker& call);
void wsGetSettings(NodeWorker& call);
void wsSetSettings(NodeWorker& call);
void wsGetMixer(NodeWorker& call);
void wsSetMixer(NodeWorker& call);
void wsGetLayoutForTrack(NodeWorker& call);
void wsSetLayoutForTrack(NodeWorker& call);
void wsGetMixedTracks(NodeWorker& call);
void wsSetMixedTracks(NodeWorker& call);
void wsSetMetronomeKeys(NodeWorker& call);
void wsGetTrackEvents(NodeWorker& call);
void wsGetChecksum(NodeWorker& call);
