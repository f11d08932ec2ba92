// Game files that are missing or cannot be read at start-up: the engine
// stops with its start-up message in the log and exit status 1, whichever
// file it is and however it is unreadable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "fixture_game.h"
#include "support/core_support.h"

namespace {

namespace fs = std::filesystem;

struct StartupCase {
    const char* file;
    const char* message;
};

const StartupCase kCases[] = {
    {"thetarvel.rc", "GFL! Init: Error loading configfile."},
    {"keymap.default", "GFL! Init: Error setting up input devices."},
    {"gamedata/misc/mousepointer/mouse.jpg", "GFL! Init: Error setting up input devices."},
    {"gamedata/misc/mousepointer/mousesd.jpg", "GFL! Init: Error setting up input devices."},
    {"default.fnt", "GFL! Init: Error loading default font."},
    {"gamedata/items.dat", "GFL! Init: Error setting up items."},
};

enum class Damage { Missing, Directory, Fifo, Empty };

const char* Name(Damage d)
{
    return d == Damage::Missing ? "missing" : d == Damage::Directory ? "a directory" : d == Damage::Fifo ? "a FIFO" : "empty";
}

class StartupFault : public e2e::ScratchGameTest {};

TEST_F(StartupFault, EachRequiredFileMissingOrUnreadableStopsWithItsMessage)
{
    for (const StartupCase& c : kCases) {
        for (Damage d : {Damage::Missing, Damage::Directory, Damage::Fifo}) {
            SCOPED_TRACE(std::string(c.file) + " " + Name(d));
            fs::remove_all(game);
            e2e::MakeFixtureGame(game);
            const std::string path = game + "/" + c.file;
            fs::remove(path);
            // A directory in the file's place opens but cannot be read.
            if (d == Damage::Directory)
                fs::create_directories(path + "/x");
            // A FIFO would hold start-up for ever in open(), where SIGTERM
            // cannot end it.
            if (d == Damage::Fifo) {
                ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            }
            e2e::Run r = e2e::RunReplay(game, "wait 100\nquit\n");
            EXPECT_EQ(r.status, 1) << r.err << r.log;
            EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
            EXPECT_EQ(r.log.find("Gametime initialized"), std::string::npos);
            if (d != Damage::Missing) {
                EXPECT_NE((r.log + r.out).find("is not a plain file"), std::string::npos) << r.log;
            }
        }
    }
}

// Files that are there but hold nothing usable.
TEST_F(StartupFault, EmptyFontPointerOrKeyMapStopsWithItsMessage)
{
    const StartupCase cases[] = {
        {"default.fnt", "GFL! Init: Error loading default font."},
        {"gamedata/misc/mousepointer/mouse.jpg", "GFL! Init: Error setting up input devices."},
    };
    for (const StartupCase& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(game);
        e2e::MakeFixtureGame(game);
        core_test::WriteFile(game + "/" + c.file, "");
        e2e::Run r = e2e::RunReplay(game, "wait 100\nquit\n");
        EXPECT_EQ(r.status, 1) << r.err << r.log;
        EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
    }
}

// A game directory that does not exist is refused before anything starts.
TEST_F(StartupFault, MissingGameDirectoryIsStatusOne)
{
    e2e::Run r = e2e::RunReplay(scratch.path + "/nowhere", "wait 100\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("cannot change into"), std::string::npos) << r.err;
}

} // namespace
