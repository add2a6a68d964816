#pragma once

// What the engine's memory means to the process it lives in.

#include <cstdint>

#include <napi.h>

// Once a process: large blocks are mapped apart and given back to the system when they are freed. glibc
// otherwise raises that threshold after each such block that is freed, up to 32 MB, and from then on a
// score's patterns, its text and its events come from the heaps of the threads that built them, which keep
// the room after the score is gone, where no other thread can use it.
void returnLargeBlocks();

// Tells JavaScript's collector how much the engine holds, after a call, on the JavaScript thread. Answers
// that the application has dropped are collected only when the collector feels pressure, and memory that it
// knows nothing of gives none: a dropped score's text would wait beside the score that replaced it.
class EngineMemory {
public:
    // What the process holds already is the application's, and partly known to the collector.
    EngineMemory();

    void report(Napi::Env env);

private:
    int64_t baseline;
    int64_t reported = 0;
};
