// Runs the real tarvel as a child process over a copy of the built demo, for
// tests that watch it from outside: memory over a long run, signals, files
// that vanish or fill the disk while it plays.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// The demo built beside the test programs (cmake --build DIR --target demo).
std::string DemoDir();
bool HaveDemo();
// Copies the demo's game files into dir (created), so a run's log, saves,
// notes and mail stay out of the build tree.
void CopyDemo(const std::string& dir);
// Replaces the value of "key = ..." in dir/thetarvel.rc (appends the line
// when the key is missing).
void SetSetting(const std::string& dir, const std::string& key, const std::string& value);

struct Child {
    pid_t pid = -1;
    std::string out;  // standard output and error, together
};
// Starts tarvel --game dir with args, the dummy video driver and audio
// driver audio, from dir. setup runs in the child just before exec.
Child Spawn(const std::string& dir, const std::vector<std::string>& args, const std::string& audio = "dummy",
            void (*setup)() = nullptr);
// Waits for the child at most timeoutMs (then kills it with SIGKILL): the
// exit status, 128 + the signal for a killed child, -1 after a timeout.
int WaitExit(pid_t pid, int timeoutMs);
// Waits until the file holds text (polling every 10 ms), at most timeoutMs.
bool WaitForText(const std::string& path, const std::string& text, int timeoutMs);
// A full disk for this process while it lives: files cannot grow past
// bytes (a write beyond fails with EFBIG instead of raising SIGXFSZ).
struct FileSizeLimit {
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

// VmRSS of a running process in kB, -1 when it cannot be read.
long ResidentKb(pid_t pid);

} // namespace e2e
