/*
 * Prepares a game directory, starts the engine on it with fork and exec, and watches it through
 * its exit status, its output file and /proc. Settings are edited in the copied directory before
 * the start; the pid from Spawn then goes to WaitExit, the one function here that reaps the child.
 * Both waits poll in 10 ms steps.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fixture_game.h"

namespace fs = std::filesystem;

namespace e2e {

std::string DemoDir() { return std::string(TARVEL_BINARY_DIR) + "/demo"; }

bool HaveDemo() { return fs::exists(DemoDir() + "/thetarvel.rc") && HaveBinary(); }

void CopyDemo(const std::string& dir)
{
    if (!core_test::CopyDemo(DemoDir(), dir))
        ADD_FAILURE() << "cannot copy the demo into " << dir;
}

void SetSetting(const std::string& dir, const std::string& key, const std::string& value)
{
    std::istringstream in(ReadText(dir + "/thetarvel.rc"));
    std::string line, out;
    bool found = false;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        std::string k = line.substr(0, eq);
        while (!k.empty() && k.back() == ' ')
            k.pop_back();
        // Commented-out settings stay as they are, and a key that occurs twice is replaced both
        // times.
        if (eq != std::string::npos && line[0] != '#' && k == key) {
            line = key + " = " + value;
            found = true;
        }
        out += line + "\n";
    }
    if (!found)
        out += key + " = " + value + "\n";
    std::ofstream(dir + "/thetarvel.rc", std::ios::binary | std::ios::trunc) << out;
}

Child Spawn(const std::string& dir, const std::vector<std::string>& args, const std::string& audio, void (*setup)())
{
    Child c;
    c.out = dir + ".out";
    std::vector<std::string> argv = {Binary(), "--game", dir};
    argv.insert(argv.end(), args.begin(), args.end());
    c.pid = fork();
    if (c.pid == 0) {
        // Opened before chdir, so a relative path still means the parent's directory.
        int fd = open(c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        // The environment is changed after the fork, so the test process keeps its own.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", audio.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        std::vector<char*> p;
        for (auto& a : argv)
            p.push_back(a.data());
        p.push_back(nullptr);
        if (setup)
            setup();
        execv(p[0], p.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent; the test sees
        // 127 for a failed exec, 126 for a failed chdir.
        _exit(127);
    }
    return c;
}

int WaitExit(pid_t pid, int timeoutMs)
{
    for (int waited = 0;; waited += 10) {
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        // With WNOHANG the result is 0 while the child runs. A child ended by SIGTERM (15) gives
        // 143.
        if (r == pid)
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        if (r < 0)
            return -1;
        if (waited >= timeoutMs) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie.
            waitpid(pid, &st, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool WaitForText(const std::string& path, const std::string& text, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        if (ReadText(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

long ResidentKb(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &old);
    oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit r = old;
    // Only the soft limit drops; the hard limit stays, so the destructor can raise it again
    // without privileges.
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes back first, while SIGXFSZ is still ignored.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
}

} // namespace e2e
