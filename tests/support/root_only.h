// Test set-ups that need root: a small real file system to fill up, and a
// run of the current test as an unprivileged user (root writes into
// read-only directories, so permission tests must not run as root).
#pragma once

#include <cstddef>
#include <string>

namespace core_test {

// A tmpfs of the given size mounted at a fresh directory for as long as
// this lives, in a mount namespace of the test process's own (so that it
// goes with the process, however that ends). Only root can mount: path is
// then empty and why says so.
struct SmallFs {
    std::string path;
    std::string why;
    explicit SmallFs(size_t bytes);
    ~SmallFs();
    // Makes the file system the working directory until this goes.
    void Enter();
    SmallFs(const SmallFs&) = delete;
    SmallFs& operator=(const SmallFs&) = delete;
    // Fills the file system with a filler file until at most leave bytes
    // are free (Free() says how many are); Unfill() removes the filler.
    void Fill(size_t leave);
    void Unfill();
    size_t Free() const;

private:
    std::string previous_;
};

// When the tests run as root: runs the current test again in a child
// process as the user "nobody" (setpriv), puts its output in output and
// returns its exit status (0: passed). -1 when it cannot be run. Not root:
// -2, and the test runs its body itself.
int RunCurrentTestAsNobody(std::string* output);

} // namespace core_test
