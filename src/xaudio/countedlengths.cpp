/*
 * Remembers for the whole process the lengths that decoders counted, so that an unchanged file
 * opened again skips the count. A decoder makes the key, looks it up, and on a miss counts and
 * keeps the result under that key.
 */
#include "xaudio/countedlengths.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace xaudio {

namespace {

// A user works on a few recordings at a time.
constexpr size_t KeptLengths = 16;

std::mutex guard;
// Ordered from the entry stored longest ago to the newest, with no key twice.
std::vector<std::pair<CountKey, CountedLength>> kept;

} // namespace

// A file that is written again changes its time or its size.
std::optional<CountKey> countKeyOf(std::FILE* file, int64_t begin, int64_t end, int channels, int rate) {
    struct stat status {};
    // Without a key, finding gives nothing and keeping does nothing, so the caller simply counts.
    if (!file || fstat(fileno(file), &status) != 0) return std::nullopt;
    return CountKey{static_cast<int64_t>(status.st_dev),
                    static_cast<int64_t>(status.st_ino),
                    static_cast<int64_t>(status.st_size),
                    static_cast<int64_t>(status.st_mtim.tv_sec),
                    static_cast<int64_t>(status.st_mtim.tv_nsec),
                    begin,
                    end,
                    channels,
                    rate};
}

std::optional<CountedLength> findCountedLength(const std::optional<CountKey>& key) {
    if (!key) return std::nullopt;
    const std::scoped_lock lock(guard);
    const auto found = std::ranges::find(kept, *key, &std::pair<CountKey, CountedLength>::first);
    return found == kept.end() ? std::nullopt : std::optional(found->second);
}

void keepCountedLength(const std::optional<CountKey>& key, CountedLength length) {
    if (!key) return;
    const std::scoped_lock lock(guard);
    std::erase_if(kept, [&](const auto& entry) { return entry.first == *key; });
    // A 17th key pushes out the first entry. Lookups do not renew an entry, only storing it again
    // does.
    if (kept.size() == KeptLengths) kept.erase(kept.begin());
    kept.emplace_back(*key, length);
}

} // namespace xaudio
