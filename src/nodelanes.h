#pragma once

// Where the bodies of "Async" calls run. A lane stands for a piece of the engine's state, and a call runs
// when every earlier call on its lanes is done. Each lane has a thread of its own: on libuv's pool of four,
// an alignment, a tile, an export step and a checksum would leave none for a pause, nor for the application's
// own files.

#include <functional>
#include <memory>
#include <string_view>

#include "nodeworker.h"

class NodeLoop;

enum Lane : unsigned {
    AtOnce = 0, // Runs on the JavaScript thread as it is called, and must not wait for anything.
    General = 1 << 0,
    Files = 1 << 1,
    Workspace = 1 << 2,
    Transport = 1 << 3,
    Analyzer = 1 << 4,
    Export = 1 << 5,
    Bank = 1 << 6,
};

struct LaneCall {
    std::string_view name;
    unsigned lanes;
    const NodeLoop* home; // The environment that made the call, which may end before it does.
    std::shared_ptr<NodeWorker> worker;
    std::function<void(NodeWorker&)> run;
    // Takes the frame back after `run`, and must not wait for anything.
    std::function<void(std::shared_ptr<NodeWorker>)> done;
};

void startInLanes(LaneCall call);

// Before a plain call on these lanes, on the thread that makes it: returns once the calls made on them before
// it, running or waiting, are done, so that the plain call takes effect in its turn. Nothing in the lanes
// waits for the JavaScript thread, so that it may wait here, in a completion callback too.
void awaitLanes(unsigned callLanes);

// Cancels the earliest call of that name that is not cancelled yet, running or else waiting, and tells
// whether there is one. Until the call that it cancelled has stopped, a cancel of that name does nothing
// more, unless a call of the name was made since; from then on, even before that call's answer is delivered,
// it is for the next call of the name.
bool cancelInLanes(std::string_view name);

// For an environment that ends: cancels its running calls and drops its waiting ones, whose answers nobody
// would receive. The calls of other environments go on.
void endCallsFrom(const NodeLoop* home);

// Drops the waiting calls, cancels the running ones and ends the threads once those have returned.
void stopLanes();
