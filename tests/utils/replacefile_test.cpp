/*
 * Exercises utils::replaceFile on real files in a temporary directory per test. Besides the
 * content, the tests count directory entries, so a leftover temporary file shows up as one too
 * many. Writes are made to fail by a limit on file size, held by SizeLimit in this process or set
 * in a forked child that dies of it.
 */
#include "utils/replacefile.h"

#include <cerrno>
#include <csignal>
#include <utility>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/sizelimit.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

ptrdiff_t fileCount(const fixtures::TempDir& dir) {
    return std::distance(fs::directory_iterator(dir.path()), {});
}

using fixtures::SizeLimit;

TEST(ReplaceFile, WritesThroughLinksAndKeepsPermissions) {
    const fixtures::TempDir dir;
    // 255 bytes is the usual longest file name on Linux, so a temporary name made by lengthening
    // this one would be refused.
    const std::string name(255, 'n');
    fs::create_symlink(name, dir.path("relative"));
    fs::create_symlink(dir.path("relative"), dir.path("absolute"));
    ASSERT_TRUE(utils::replaceFile(dir.path("absolute"), "the first text"));

    // Group write is a bit that the common umask of 022 clears, so it survives only if the
    // permissions are carried over explicitly.
    const auto permissions = fs::perms::owner_all | fs::perms::group_write;
    fs::permissions(dir.path(name), permissions);
    ASSERT_TRUE(utils::replaceFile(dir.path("absolute"), "second"));
    EXPECT_EQ(fixtures::readFile(dir.path(name)), "second");
    EXPECT_EQ(fs::status(dir.path(name)).permissions(), permissions);
    EXPECT_TRUE(fs::is_symlink(dir.path("absolute")) && fs::is_symlink(dir.path("relative")));
    EXPECT_EQ(fileCount(dir), 3);
}

TEST(ReplaceFile, LeavesTheOldFileWhenSpaceRunsOut) {
    const fixtures::TempDir dir;
    const std::string path = dir.write("song", "hours of work");
    // The small content fails only when it is flushed.
    for (const size_t size : {100, 100'000}) {
        errno = 0;
        // The unnamed SizeLimit lives until the end of the full expression, so it spans the call
        // and is gone before the checks below.
        const bool replaced = (SizeLimit(50), utils::replaceFile(path, std::string(size, 'x')));
        EXPECT_FALSE(replaced);
        EXPECT_EQ(errno, EFBIG) << size;
        EXPECT_EQ(fixtures::readFile(path), "hours of work");
        EXPECT_EQ(fileCount(dir), 1);
    }
}

// The reason is left in errno, for the log.
TEST(ReplaceFile, ReplacesNothingButAFile) {
    const fixtures::TempDir dir;
    fs::create_directory(dir.path("folder"));
    fs::create_symlink("loop", dir.path("loop"));
    ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), S_IRWXU), 0);
    const std::pair<const char*, int> cases[] = {
        {"folder", EISDIR}, {"loop", EPERM}, {"pipe", EPERM}, {"missing/song", ENOENT}};
    for (const auto& [name, reason] : cases) {
        errno = 0;
        EXPECT_FALSE(utils::replaceFile(dir.path(name), "text")) << name;
        EXPECT_EQ(errno, reason) << name;
    }
    EXPECT_EQ(fileCount(dir), 3);
}

// Saves in a process of its own, which dies of the file's size limit halfway, as if it were killed.
void saveAndDie(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit size{.rlim_cur = 10, .rlim_max = 10};
        const rlimit noCore{};
        setrlimit(RLIMIT_FSIZE, &size);
        setrlimit(RLIMIT_CORE, &noCore);
        // An ignored signal stays ignored across fork, and the write would then fail with EFBIG
        // instead of killing the child.
        std::signal(SIGXFSZ, SIG_DFL);
        utils::replaceFile(path, std::string(100, 'x'));
        // Reached only if the save did not die; a normal exit then fails the WIFSIGNALED check in
        // the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(ReplaceFile, RemovesWhatAKilledSaveOfTheFileLeft) {
    const fixtures::TempDir dir;
    const std::string song = dir.write("song", "old");
    const std::string other = dir.write("other", "old");
    saveAndDie(song);
    // This one takes away what the first left, and leaves its own.
    saveAndDie(song);
    saveAndDie(other);
    // Two songs and one leftover each: 2 + 2. The next save of one song must clear its own
    // leftover and not the other's.
    ASSERT_EQ(fileCount(dir), 4);

    ASSERT_TRUE(utils::replaceFile(song, "new"));
    EXPECT_EQ(fixtures::readFile(song), "new");
    EXPECT_EQ(fileCount(dir), 3);
    ASSERT_TRUE(utils::replaceFile(other, "new"));
    EXPECT_EQ(fileCount(dir), 2);
}

} // namespace
