// The built demo game copied into a scratch directory for end-to-end runs
// of saving, loading, mail and notes through the PDA (sound off, so that
// nothing depends on the audio device).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine_process.h"
#include "fixture_game.h"
#include "support/core_support.h"

namespace save_e2e {

using e2e::DemoDir;

inline bool HaveDemo()
{
    return std::filesystem::exists(DemoDir() + "/thetarvel.rc") &&
           std::filesystem::exists(DemoDir() + "/default.fnt") &&
           std::filesystem::exists(DemoDir() + "/gamedata/misc/pda/pdaback.jpg");
}

// The first line of a text file, its line end removed.
inline std::string FirstLine(const std::string& path, std::string* rest = nullptr)
{
    std::string all = e2e::ReadText(path);
    size_t end = all.find('\n');
    if (rest)
        *rest = end == std::string::npos ? "" : all.substr(end + 1);
    return all.substr(0, end);
}

// Copies the demo's game files into dir (created) with sound switched off.
inline void CopyDemo(const std::string& dir)
{
    if (!core_test::CopyDemo(DemoDir(), dir, {"sound=no", "speech=1"}))
        ADD_FAILURE() << "cannot copy the demo into " << dir;
}

// A scratch directory with the demo copied into "game" (sound off);
// skipped when the tarvel binary or the demo is not built.
class DemoGameTest : public e2e::ScratchGameTest {
protected:
    void SetUp() override
    {
        ScratchGameTest::SetUp();
        if (IsSkipped())
            return;
        if (!HaveDemo())
            GTEST_SKIP() << "demo not built: " << DemoDir();
        CopyDemo(game);
    }
};

// Screen positions in the demo (the PDA picture at the top left of the
// screen, its widgets 160, 75 further on).
constexpr const char* kStart =
    "wait 1500\n"
    "click left 320 266\n"       // licence: New game
    "wait 1500\n"
    "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n"
    "click left 320 240\n"       // the two spoken lines of the introduction
    "wait 500\n"
    "click left 320 240\n"
    "wait 500\n";
constexpr const char* kOpenPdaOnRamp = "click left 207 444\nwait 1500\n";
constexpr const char* kMailButton = "click left 320 419\nwait 500\n";
constexpr const char* kNoteButton = "click left 252 419\nwait 500\n";
constexpr const char* kGameControlButton = "click left 388 419\nwait 500\n";
constexpr const char* kCloseButton = "click left 456 419\nwait 1500\n";

} // namespace save_e2e
