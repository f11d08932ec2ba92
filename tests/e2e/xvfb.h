// A private X server (Xvfb) for tests that open a real window, and the
// check for the tools they need.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace e2e {

inline bool HaveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Ends a helper process the test started, once.
inline void StopChild(pid_t* pid)
{
    if (*pid > 0) {
        kill(*pid, SIGTERM);
        waitpid(*pid, nullptr, 0);
        *pid = -1;
    }
}

struct Xvfb {
    pid_t pid = -1;
    std::string display;
    // The server picks a free display itself (-displayfd), so that tests
    // running side by side never share one. screen: WIDTHxHEIGHTxDEPTH.
    bool Start(const char* screen = "800x600x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (pid < 0 || number.empty()) {
            Stop();
            return false;
        }
        display = ":" + number;
        for (int i = 0; i < 50; ++i) {
            if (std::system(("DISPLAY=" + display + " xdotool getmouselocation >/dev/null 2>&1").c_str()) == 0)
                return true;
            usleep(100000);
        }
        Stop();
        return false;
    }
    void Stop() { StopChild(&pid); }
    ~Xvfb() { Stop(); }
};

// A window manager (openbox) on an Xvfb display: frames, a title bar and
// the work area it reports.
struct WindowManager {
    pid_t pid = -1;
    bool Start(const std::string& display)
    {
        pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            setenv("DISPLAY", display.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", (char*)nullptr);
            _exit(127);
        }
        if (pid < 0)
            return false;
        // Up once it has announced itself on the root window.
        for (int i = 0; i < 50; ++i) {
            if (std::system(("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window")
                                .c_str()) == 0) {
                // A window mapped while it still takes over the screen is
                // never mapped (SDL then waits for it for ever): let it settle.
                usleep(1000000);
                return true;
            }
            usleep(100000);
        }
        Stop();
        return false;
    }
    void Stop() { StopChild(&pid); }
    ~WindowManager() { Stop(); }
};

} // namespace e2e
