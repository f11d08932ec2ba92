// Runs the authoring tool from a tools test: a shell command line whose
// standard error goes to "kit.err" in the current (scratch) directory.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/core_support.h"

namespace kit_test {

// The exit status (-1 when it did not exit), standard output in out and
// standard error in err.
inline int Shell(const std::string& cmd, std::string* out = nullptr, std::string* err = nullptr)
{
    FILE* p = popen((cmd + " 2>kit.err").c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    const int status = pclose(p);
    if (out)
        *out = text;
    if (err)
        *err = core_test::ReadFile("kit.err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace kit_test
