#include "utils/replacefile.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <random>
#include <tuple>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/checksum.h"
#include "utils/files.h"

namespace utils {
namespace {

namespace fs = std::filesystem;

using Status = struct stat;

// As many as the kernel follows before it gives up on a loop.
constexpr int MaxLinks = 40;

// Of the digest of the target's name, enough that two targets in a folder do not meet.
constexpr size_t NameDigestBytes = 8;

// Also follows a link whose target does not exist yet.
fs::path followLinks(fs::path path) {
    for (int links = 0; links < MaxLinks; ++links) {
        std::error_code notALink;
        const fs::path target = fs::read_symlink(path, notALink);
        if (notALink) break;
        path = path.parent_path() / target;
    }
    return path;
}

std::optional<Status> statusOf(const fs::path& path) {
    Status status{};
    return lstat(path.c_str(), &status) == 0 ? std::optional(status) : std::nullopt;
}

// A rename would also replace a device, or a file that its owner has protected from writing.
bool mayReplace(const fs::path& path, const Status& status) {
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EPERM;
        return false;
    }
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Not every file system or user can set these, which is no reason to refuse the save.
void copyPermissions(const Status& from, std::FILE* to) {
    std::ignore = fchown(fileno(to), from.st_uid, from.st_gid);
    fchmod(fileno(to), from.st_mode & ALLPERMS);
}

bool writeToDisk(File file, std::string_view content) {
    const bool written = std::fwrite(content.data(), 1, content.size(), file.get()) == content.size() &&
                         std::fflush(file.get()) == 0 && fsync(fileno(file.get())) == 0;
    const int reason = errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (closed && !written) errno = reason;
    return closed && written;
}

// Makes the rename itself last. The new file is in place whether or not this works.
void syncFolder(const fs::path& folder) {
    if (const File handle = fopen_safe(folder / ".", "r")) fsync(fileno(handle.get()));
}

// What the saves of one target write beside it begins with this, and goes on with the saving process's id.
// The target's name may already be as long as a name can be, so only a digest of it goes in.
std::string temporaryPrefix(const fs::path& target) {
    SHA256 digest;
    digest.update(target.filename().native());
    const SHA256::Digest bytes = digest.final();
    std::string prefix = ".saving-";
    for (size_t i = 0; i < NameDigestBytes; ++i) {
        prefix += "0123456789abcdef"[bytes[i] >> 4];
        prefix += "0123456789abcdef"[bytes[i] & 0xf];
    }
    return prefix + "-";
}

// A save that was killed leaves its file behind. One of a process that still runs may be a save in progress,
// and so may one of this process, on another thread.
void removeLeftovers(const fs::path& folder, const std::string& prefix) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const char* const end = name.data() + name.size();
        pid_t pid = 0;
        const auto [after, failure] = std::from_chars(name.data() + prefix.size(), end, pid);
        if (failure != std::errc() || after == end || *after != '-' || pid <= 0) continue;
        if (pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH) fs::remove(entry.path(), error);
    }
}

} // namespace

bool replaceFile(const std::string& path, std::string_view content) {
    const fs::path target = followLinks(path);
    const std::optional<Status> old = statusOf(target);
    if (old && !mayReplace(target, *old)) return false;

    const fs::path folder = target.parent_path();
    const std::string prefix = temporaryPrefix(target);
    removeLeftovers(folder, prefix);
    const fs::path temporary =
        folder / (prefix + std::to_string(getpid()) + "-" + std::to_string(std::random_device()()));
    File file = openForWriting(temporary, Writing::New);
    if (!file) return false;
    if (old) copyPermissions(*old, file.get());

    if (!writeToDisk(std::move(file), content) || std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int reason = errno;
        std::remove(temporary.c_str());
        errno = reason;
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace utils
