#pragma once

// The bodies of the audio functions.

#include "nodeworker.h"
