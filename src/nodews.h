#pragma once

// The bodies of the workspace functions.

#include "nodeworker.h"

void wsGetChecksum(NodeWorker& call);
