/*
 * Gives tests a small tmpfs to fill up, and a way to repeat the running test without root's
 * rights. The constructor sets path only once the mount has succeeded; Free and the destructor
 * take an empty path as nothing mounted, so a caller checks path before Enter or Fill.
 * RunCurrentTestAsNobody starts this same program with a filter for the current test; there the
 * user is no longer root, so the same call returns -2 and the test goes on to its own body.
 */
#include "support/root_only.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/core_support.h"

namespace core_test {

SmallFs::SmallFs(size_t bytes)
{
    if (geteuid() != 0) {
        why = "mounting a small file system needs root";
        return;
    }
    char tmpl[] = "/tmp/tarvel-fs-XXXXXX";
    if (!mkdtemp(tmpl)) {
        why = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    // A mount namespace of this process's own: the mount is seen by no
    // one else and goes with the process, however it ends.
    static bool privateMounts = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    (void)privateMounts;
    // The size is the limit that Fill runs into; the mode lets users other than root write there
    // too.
    std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("tmpfs", tmpl, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        // path is still empty here, so the destructor would not remove the directory.
        rmdir(tmpl);
        return;
    }
    path = tmpl;
}

void SmallFs::Enter()
{
    char buf[PATH_MAX];
    previous_ = getcwd(buf, sizeof buf) ? buf : "/tmp";
    if (chdir(path.c_str()) != 0)
        std::perror("chdir");
}

SmallFs::~SmallFs()
{
    // Goes back before the unmount, so that the process is not left inside a detached file system.
    if (!previous_.empty() && chdir(previous_.c_str()) != 0)
        std::perror("chdir");
    if (path.empty())
        return;
    // Detached, so that a test still inside it cannot keep it mounted.
    umount2(path.c_str(), MNT_DETACH);
    rmdir(path.c_str());
}

size_t SmallFs::Free() const
{
    struct statvfs st {};
    if (path.empty() || statvfs(path.c_str(), &st) != 0)
        return 0;
    return size_t(st.f_bavail) * size_t(st.f_frsize);
}

void SmallFs::Fill(size_t leave)
{
    int fd = open((path + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    std::vector<char> block(4096, 0);
    // Free is asked again each round because tmpfs takes whole pages: with 4096-byte pages, 16384
    // free and leave 10000, the writes are 4096 and 2288 bytes, and 8192 stay free.
    while (Free() > leave) {
        size_t n = Free() - leave < block.size() ? Free() - leave : block.size();
        if (write(fd, block.data(), n) <= 0)
            break;
    }
    close(fd);
}

void SmallFs::Unfill() { unlink((path + "/.filler").c_str()); }

int RunCurrentTestAsNobody(std::string* output)
{
    if (geteuid() != 0)
        return -2;
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (!t || n <= 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0)
        return -1;
    // readlink writes no terminating zero; the buffer was read one byte short to leave room for
    // it.
    self[n] = '\0';
    const std::string filter = std::string("--gtest_filter=") + t->test_suite_name() + "." + t->name();
    char out[] = "/tmp/tarvel-nobody-XXXXXX";
    int fd = mkstemp(out);
    if (fd < 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        // Out of the build tree, which nobody may not write.
        if (chdir("/tmp") != 0)
            _exit(126);
        execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", self, filter.c_str(),
               (char*)nullptr);
        // Reached only when exec fails; _exit keeps the child from running the parent's exit
        // handlers.
        _exit(127);
    }
    close(fd);
    int st = 0;
    if (pid < 0 || waitpid(pid, &st, 0) < 0) {
        unlink(out);
        return -1;
    }
    if (output)
        *output = ReadFile(out);
    unlink(out);
    // A child ended by signal 11 gives 139, so a crash is never taken for a pass.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

} // namespace core_test
