#include "nodememory.h"

#include <algorithm>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Blocks from this size on are mapped apart. A score's lists and texts are larger, and such blocks are few
// enough that mapping each one costs nothing that shows.
constexpr int LargestHeapBlock = 4 << 20;

// Changes smaller than this would make the collector no wiser.
constexpr int64_t SmallestChange = 4 << 20;

int64_t allocatedBytes() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}

} // namespace

void returnLargeBlocks() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, LargestHeapBlock); });
#endif
}

EngineMemory::EngineMemory() : baseline(allocatedBytes()) {}

void EngineMemory::report(Napi::Env env) {
    const int64_t change = std::max<int64_t>(allocatedBytes() - baseline, 0) - reported;
    if (change > -SmallestChange && change < SmallestChange) return;
    reported += change;
    Napi::MemoryManagement::AdjustExternalMemory(env, change);
}
