// Game files that are missing or cannot be read at start-up: the engine
// stops with its start-up message in the log and exit status 1, whichever
// file it is and however it is unreadable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture_game.h"
#include "support/core_support.h"

namespace {

namespace fs = std::filesystem;

struct StartupCase {
    const char* file;
    const char* message;
    const char* reason;  // the error line naming the cause
};

const StartupCase kCases[] = {
    {"thetarvel.rc", "GFL! Init: Error loading configfile.", "CFG! Laoding config file failed. ( thetarvel.rc )"},
    {"keymap.default", "GFL! Init: Error setting up input devices.",
     "INP! Cannot open default keymap 'keymap.default'."},
    {"gamedata/misc/mousepointer/mouse.jpg", "GFL! Init: Error setting up input devices.",
     "INP! Error loading gamedata/misc/mousepointer/mouse.jpg."},
    {"gamedata/misc/mousepointer/mousesd.jpg", "GFL! Init: Error setting up input devices.",
     "INP! Error loading gamedata/misc/mousepointer/mousesd.jpg."},
    {"default.fnt", "GFL! Init: Error loading default font.",
     "FON! Unable to open fontfile 'default.fnt' in Pack gamedata.idx"},
    {"gamedata/items.dat", "GFL! Init: Error setting up items.", "ITM! Cannot open file 'gamedata/items.dat'."},
};

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A terminal shows why start-up stopped: the reason and the step's message,
// each once and last the message, every line as the log has it.
void ExpectOnStandardError(const e2e::Run& r, const StartupCase& c)
{
    EXPECT_EQ(Count(r.err, c.message), 1) << r.err;
    EXPECT_EQ(Count(r.err, c.reason), 1) << r.err;
    const std::string last = std::string(c.message) + "\n";
    EXPECT_TRUE(r.err.size() >= last.size() && r.err.compare(r.err.size() - last.size(), last.size(), last) == 0)
        << r.err;
    for (size_t at = 0; at < r.err.size();) {
        const size_t end = r.err.find('\n', at);
        const std::string line = r.err.substr(at, end - at + 1);
        EXPECT_EQ(Count(r.log, line), 1) << line;
        at = end == std::string::npos ? r.err.size() : end + 1;
    }
}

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
            ExpectOnStandardError(r, c);
            if (d != Damage::Missing) {
                EXPECT_NE((r.log + r.out).find("is not a plain file"), std::string::npos) << r.log;
            }
        }
    }
}

// Files that are there but hold nothing usable.
TEST_F(StartupFault, EmptyFontPointerOrKeyMapStopsWithItsMessage)
{
    const std::vector<uint8_t> other = core_test::BoxFont("OTHER", 6, 8);
    const struct {
        StartupCase c;
        std::string content;
    } cases[] = {
        {{"default.fnt", "GFL! Init: Error loading default font.", "GFL! Init: Error loading default font."}, ""},
        {{"gamedata/misc/mousepointer/mouse.jpg", "GFL! Init: Error setting up input devices.",
          "INP! Error loading gamedata/misc/mousepointer/mouse.jpg."},
         ""},
        // A font file without the font DEFAULT.
        {{"default.fnt", "GFL! Init: Error setting default font.", "GFL! Init: Error setting default font."},
         std::string(other.begin(), other.end())},
    };
    for (const auto& [c, content] : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.message);
        fs::remove_all(game);
        e2e::MakeFixtureGame(game);
        core_test::WriteFile(game + "/" + c.file, content);
        e2e::Run r = e2e::RunReplay(game, "wait 100\nquit\n");
        EXPECT_EQ(r.status, 1) << r.err << r.log;
        EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
        ExpectOnStandardError(r, c);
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
