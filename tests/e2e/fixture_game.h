// A small game directory made on the fly for end-to-end runs of the real
// tarvel binary, and a runner that plays a replay through it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/core_support.h"

namespace e2e {

// Writes the fixture game into dir (created): settings, key map, font,
// pointers, loading picture, items, two places and a dialogue.
void MakeFixtureGame(const std::string& dir);

struct Run {
    int status = -1;
    std::string out, err, log;
};

// Runs tarvel --game dir --replay (a file holding replay) with the dummy
// video driver and the audio driver audio (SDL's name: dummy, disk, ...);
// extra is added to the command line.
Run RunReplay(const std::string& dir, const std::string& replay, const std::string& extra = "",
              const std::string& audio = "dummy");
std::string ReadText(const std::string& path);
bool HaveBinary();
std::string Binary();

// A scratch directory the test runs in and the path of a game directory
// "game" inside it; skipped when the tarvel binary is not built.
class ScratchGameTest : public ::testing::Test {
protected:
    core_test::ScratchDir scratch;
    std::string game;
    void SetUp() override
    {
        if (!HaveBinary())
            GTEST_SKIP() << "tarvel binary not built: " << Binary();
        game = scratch.path + "/game";
    }
};

// The same with the fixture game written there.
class FixtureGameTest : public ScratchGameTest {
protected:
    void SetUp() override
    {
        ScratchGameTest::SetUp();
        if (!IsSkipped())
            MakeFixtureGame(game);
    }
};

} // namespace e2e
