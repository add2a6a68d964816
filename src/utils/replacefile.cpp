#include "utils/replacefile.h"

#include <filesystem>
#include <optional>
#include <random>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/files.h"

namespace utils {
namespace {

namespace fs = std::filesystem;

using Status = struct stat;

// As many as the kernel follows before it gives up on a loop.
constexpr int MaxLinks = 40;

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
    return S_ISREG(status.st_mode) && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Not every file system or user can set these, which is no reason to refuse the save.
void copyPermissions(const Status& from, std::FILE* to) {
    std::ignore = fchown(fileno(to), from.st_uid, from.st_gid);
    fchmod(fileno(to), from.st_mode & ALLPERMS);
}

bool writeToDisk(File file, std::string_view content) {
    const bool written = std::fwrite(content.data(), 1, content.size(), file.get()) == content.size() &&
                         std::fflush(file.get()) == 0 && fsync(fileno(file.get())) == 0;
    return std::fclose(file.release()) == 0 && written;
}

// Makes the rename itself last. The new file is in place whether or not this works.
void syncFolder(const fs::path& folder) {
    if (const File handle = fopen_safe(folder / ".", "r")) fsync(fileno(handle.get()));
}

} // namespace

bool replaceFile(const std::string& path, std::string_view content) {
    const fs::path target = followLinks(path);
    const std::optional<Status> old = statusOf(target);
    if (old && !mayReplace(target, *old)) return false;

    // The name is not made from the target's, which may already be as long as a name can be.
    const fs::path folder = target.parent_path();
    const fs::path temporary = folder / (".saving-" + std::to_string(std::random_device()()));
    File file = fopen_safe(temporary, "wbx");
    if (!file) return false;
    if (old) copyPermissions(*old, file.get());

    if (!writeToDisk(std::move(file), content) || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace utils
