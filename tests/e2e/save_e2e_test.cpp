#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/savegame.h"
#include "engine/flow.h"
#include "engine/game.h"
#include "fixture_game.h"
#include "save_demo.h"
#include "support/core_support.h"

namespace {

namespace fs = std::filesystem;
constexpr int SAVE_HEADER_BYTES = 328;

class DemoSave : public save_e2e::DemoGameTest {};

// Save in the tower, start a new game, leave; the next run loads the save
// from the licence screen and goes on in the tower with the old state.
TEST_F(DemoSave, SaveNewGameAndLoadFromTheLicenceScreen)
{
    std::string first = std::string(save_e2e::kStart) +
                        "click left 115 440\n"   // to the control tower
                        "wait 1500\n"
                        "expect place gamedata/scenes/spaceport/control/control.plc\n"
                        "expect var 100 3\n"
                        "click left 605 448\n"   // the PDA
                        "wait 1500\n" +
                        save_e2e::kGameControlButton +
                        "click left 313 120\n"   // Save
                        "wait 500\n"
                        "click left 300 322\n"   // the file name
                        "type slot1\n"
                        "click left 500 200\n"
                        "click left 300 342\n"   // the description
                        "type In the tower\n"
                        "click left 500 200\n"
                        "click left 430 208\n"   // OK
                        "wait 500\n"
                        "expect log GIO! Game saved to ./slot1.sav\n" +
                        save_e2e::kCloseButton +
                        "expect place gamedata/scenes/spaceport/control/control.plc\n"
                        "click left 605 448\n"
                        "wait 1500\n" +
                        save_e2e::kGameControlButton +
                        "click left 193 120\n"   // New, and Yes
                        "wait 500\n"
                        "click left 250 258\n"
                        "wait 1500\n"
                        "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n"
                        "expect var 100 2\n"
                        "quit\n";
    e2e::Run r = e2e::RunReplay(game, first);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    for (const char* f : {"slot1.sav", "slot1.nb", "slot1.smb"})
        EXPECT_TRUE(fs::exists(game + "/" + f)) << f;
    EXPECT_EQ(e2e::ReadText(game + "/slot1.sav").substr(40, 13), std::string("In the tower") + '\0');
    std::string savedMail = e2e::ReadText(game + "/slot1.smb");
    std::string welcome = save_e2e::FirstLine(game + "/gamedata/text/mail_welcome.txt");
    EXPECT_EQ(savedMail.rfind("[MBENTRY] " + welcome + "\n", 0), 0u) << savedMail;

    // A fresh run: the work files of the new game are replaced by the save's.
    std::string second =
        "wait 1500\n"
        "expect place gamedata/misc/licence/licence.plc\n"
        "click left 320 310\n"   // licence: Load game
        "wait 1000\n"
        "click left 200 90\n"    // the first saved game
        "wait 300\n"
        "click left 430 208\n"   // OK
        "wait 1500\n"
        "expect log GIO! Game loaded from ./slot1.sav\n"
        "expect place gamedata/scenes/spaceport/control/control.plc\n"
        "expect var 100 3\n"
        "expect var 65530 3\n"
        "quit\n";
    r = e2e::RunReplay(game, second);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_EQ(e2e::ReadText(game + "/sysmail.tmp"), savedMail);
    EXPECT_EQ(e2e::ReadText(game + "/notebook.tmp"), e2e::ReadText(game + "/slot1.nb"));
}

// A typed name that leaves the game directory is refused with a message;
// the screen stays open and nothing is written.
TEST_F(DemoSave, NamesOutsideTheGameDirectoryAreRefused)
{
    std::string replay = std::string(save_e2e::kStart) + save_e2e::kOpenPdaOnRamp + save_e2e::kGameControlButton +
                         "click left 313 120\n"
                         "wait 500\n"
                         "click left 300 322\n"
                         "type ../escaped\n"
                         "click left 500 200\n"
                         "click left 430 208\n"   // OK: refused
                         "wait 500\n"
                         "expect log GIO! '../escaped' is not a valid file name.\n"
                         "shot refused.bmp\n"
                         "click left 380 258\n"   // the message window's No
                         "wait 300\n"
                         "click left 430 178\n"   // still the save screen: Cancel
                         "wait 300\n" +
                         save_e2e::kCloseButton +
                         "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n"
                         "quit\n";
    e2e::Run r = e2e::RunReplay(game, replay);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_FALSE(fs::exists(scratch.path + "/escaped.sav"));
    EXPECT_FALSE(fs::exists(game + "/escaped.sav"));
    EXPECT_EQ(r.log.find("GIO! Game saved"), std::string::npos);
}

// A saved game cut short (a crash while copying it, say) is listed, since
// its header is there, but loading it is refused with a message and the
// game goes on untouched.
TEST_F(DemoSave, TruncatedSaveIsRefusedWithAMessage)
{
    std::string header(SAVE_HEADER_BYTES, '\0');
    header.replace(0, 4, "ZSAV");
    header.replace(40, 6, "broken");
    header.replace(72, 11, "nowhere.plc");
    core_test::WriteFile(game + "/cut.sav", header + std::string(1000, '\1'));
    std::string replay =
        "wait 1500\n"
        "click left 320 310\n"   // licence: Load game
        "wait 1000\n"
        "click left 200 90\n"
        "wait 300\n"
        "click left 430 208\n"   // OK: refused
        "wait 500\n"
        "expect log is truncated (1328 of 131400 bytes); not loaded.\n"
        "shot refused_load.bmp\n"
        "click left 380 258\n"   // the message window
        "wait 1500\n"
        "expect place gamedata/misc/licence/licence.plc\n"
        "expect var 100 0\n"
        "expect var 65530 3\n"
        "quit\n";
    e2e::Run r = e2e::RunReplay(game, replay);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_EQ(r.log.find("GIO! Game loaded"), std::string::npos);
}

// A save whose notebook cannot be copied (here a FIFO in its place) fails
// the load with the message window; the game goes on where it was, with
// its own notebook.
TEST_F(DemoSave, CompanionThatCannotBeCopiedFailsTheLoadWithAMessage)
{
    // The save, written here into the game directory.
    ASSERT_EQ(chdir(game.c_str()), 0);
    std::memset(FlowData, 0, sizeof FlowData);
    FlowData[100] = 3;
    std::snprintf(PreviousPlace, sizeof PreviousPlace, "gamedata/scenes/spaceport/control/control.plc");
    const int saved = SaveGame("./slot1", "In the tower");
    ASSERT_EQ(chdir(scratch.path.c_str()), 0);
    ASSERT_EQ(saved, 1);
    fs::remove(game + "/slot1.nb");
    ASSERT_EQ(mkfifo((game + "/slot1.nb").c_str(), 0644), 0);
    core_test::WriteFile(game + "/notebook.tmp", "[NBENTRY]Current Data\nthe running game's note\n");
    std::string replay =
        "wait 1500\n"
        "click left 320 310\n"   // licence: Load game
        "wait 1000\n"
        "click left 200 90\n"
        "wait 300\n"
        "click left 430 208\n"   // OK: refused
        "wait 500\n"
        "expect log GIO! LoadGame(): './slot1.nb' is not a plain file.\n"
        "expect log GIO! LoadGame(): Cannot copy the notebook and mail of ./slot1.sav; not loaded.\n"
        "shot refused_companion.bmp\n"
        "click left 380 258\n"   // the message window
        "wait 1500\n"
        "expect place gamedata/misc/licence/licence.plc\n"
        "expect var 100 0\n"
        "quit\n";
    e2e::Run r = e2e::RunReplay(game, replay);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_EQ(r.log.find("GIO! Game loaded"), std::string::npos);
    EXPECT_EQ(e2e::ReadText(game + "/notebook.tmp"), "[NBENTRY]Current Data\nthe running game's note\n");
}

// "auto.sav" is never listed by the load screen, so the save screen
// refuses the name "auto" like a name it could not load.
TEST_F(DemoSave, TheNameAutoIsRefused)
{
    std::string replay = std::string(save_e2e::kStart) + save_e2e::kOpenPdaOnRamp + save_e2e::kGameControlButton +
                         "click left 313 120\n"
                         "wait 500\n"
                         "click left 300 322\n"
                         "type auto\n"
                         "click left 500 200\n"
                         "click left 430 208\n"   // OK: refused
                         "wait 500\n"
                         "expect log GIO! 'auto' is not a valid file name.\n"
                         "click left 380 258\n"
                         "wait 300\n"
                         "click left 430 178\n"   // Cancel
                         "wait 300\n"
                         "quit\n";
    e2e::Run r = e2e::RunReplay(game, replay);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_FALSE(fs::exists(game + "/auto.sav"));
}

} // namespace
