#pragma once

// The bodies of the functions that belong neither to the workspace nor to the audio engine.

#include "nodeworker.h"

void initLog(NodeWorker& call);
void setErrorCallback(NodeWorker& call);
void silenceErrors(NodeWorker& call);
void encrypt(NodeWorker& call);
void decrypt(NodeWorker& call);
void getToken(NodeWorker& call);

// Sends an error's name to the error callback, unless errors are silenced. Any thread.
void postError(const char* name);
