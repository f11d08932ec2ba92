// The players' comforts through the real engine and its replay driver:
// settings kept when the audio device is missing, one line about it, the
// question before quitting, skipping videos and the banner, quick save and
// load, and the labels of a scrolled place.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "engine_process.h"
#include "fixture_game.h"
#include "save_demo.h"
#include "support/core_support.h"

namespace {

namespace fs = std::filesystem;
using core_test::ReadFile;
using core_test::WriteFile;

// SDL has no audio driver of this name: opening the device fails at once.
constexpr const char* kNoDevice = "no-such-audio";

// The fixture game: a room (the first place) with a door to a hall.
class Fixture : public e2e::FixtureGameTest {};

// The demo with its own settings (sound and voices on), as a player has it.
class DemoAsShipped : public e2e::ScratchGameTest {
protected:
    void SetUp() override
    {
        ScratchGameTest::SetUp();
        if (IsSkipped())
            return;
        if (!save_e2e::HaveDemo())
            GTEST_SKIP() << "demo not built: " << e2e::DemoDir();
        e2e::CopyDemo(game);
    }
};

// The port's announcement, six seconds after the introduction, read and clicked away.
const std::string kAnnouncement = "wait 6000\nclick left 320 240\nwait 500\nexpect var 101 2\n";
// Game control, "Config" (the PDA's origin is at 160, 75).
const std::string kOpenSettings = std::string(save_e2e::kGameControlButton) + "click left 374 124\nwait 300\n";
const std::string kSettingsSave = "click left 410 275\nwait 300\n";

TEST_F(DemoAsShipped, SettingsSavedWithoutAudioDeviceKeepTheFileAsItWas)
{
    const std::string before = ReadFile(game + "/thetarvel.rc");
    ASSERT_NE(before.find("\nsound = yes\n"), std::string::npos) << before;
    ASSERT_NE(before.find("\nspeech = 3\n"), std::string::npos) << before;
    e2e::Run r = e2e::RunReplay(game,
                                std::string(save_e2e::kStart) + kAnnouncement + save_e2e::kOpenPdaOnRamp +
                                    kOpenSettings + "shot " + scratch.path + "/settings.bmp\n" + kSettingsSave +
                                    save_e2e::kCloseButton + "quit\n",
                                "", kNoDevice);
    EXPECT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_NE(r.log.find("CFG! Trying global config file 'thetarvel.rc'"), std::string::npos) << r.log;
    EXPECT_EQ(ReadFile(game + "/thetarvel.rc"), before);
}

TEST_F(DemoAsShipped, OnlyWhatThePlayerChangedIsWrittenWithoutAudioDevice)
{
    const std::string before = ReadFile(game + "/thetarvel.rc");
    // The video mode box at (130, 65): open it, take "Double" (second row).
    e2e::Run r = e2e::RunReplay(game,
                                std::string(save_e2e::kStart) + kAnnouncement + save_e2e::kOpenPdaOnRamp +
                                    kOpenSettings + "click left 292 142\nwait 300\nclick left 292 162\nwait 300\n" +
                                    kSettingsSave + save_e2e::kCloseButton + "quit\n",
                                "", kNoDevice);
    EXPECT_EQ(r.status, 0) << r.err << r.log;
    std::string expected = before;
    expected.replace(expected.find("\nvideomode = 1\n"), 15, "\nvideomode = 2\n");
    EXPECT_EQ(ReadFile(game + "/thetarvel.rc"), expected);
}

TEST_F(DemoAsShipped, MissingAudioDeviceIsOneLineAndTheGameGoesOn)
{
    e2e::Run r = e2e::RunReplay(game, std::string(save_e2e::kStart) + "quit\n", "", kNoDevice);
    EXPECT_EQ(r.status, 0) << r.err << r.log;
    const std::string line = "GFL! No audio device found; the game goes on silent.\n";
    const std::string terminal = r.out + r.err;
    ASSERT_NE(terminal.find(line), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find(line), terminal.rfind(line)) << terminal;
    EXPECT_EQ(terminal.find("Check thetarvel.rc"), std::string::npos);
    EXPECT_EQ(r.log.find("Check thetarvel.rc"), std::string::npos);
    // Nothing else of sound reaches the terminal; the driver's reason is in the log.
    EXPECT_EQ(terminal.find("SND!"), std::string::npos) << terminal;
    EXPECT_NE(r.log.find("SND! SDL: Cannot open audio"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find(line), std::string::npos);
}

// With ALSA and no sound card the library writes a dozen lines of its own
// to standard error; none may reach the terminal.
TEST_F(DemoAsShipped, NoAudioLibraryMessagesOnTheTerminal)
{
    e2e::Run r = e2e::RunReplay(game, "wait 500\nquit\n", "", "alsa");
    EXPECT_EQ(r.status, 0) << r.err << r.log;
    if (r.log.find("GFL! Sound engine initialized.") != std::string::npos)
        GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ((r.out + r.err).find("ALSA"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("GFL! No audio device found; the game goes on silent."), std::string::npos) << r.out;
}

// The start-up banner: input before the replay's first wait reaches it. A
// click or a key ends it and is taken (the click on the door and the "q"
// the first place counts never arrive there); without input, or with
// escapeskip off, it runs its time.
TEST_F(Fixture, BannerIsSkippedByAClickOrAKey)
{
    const std::string skipped = "GFL! Start-up banner skipped.";
    const struct {
        const char* name;
        const char* input;
        const char* setting;
        bool skips;
    } cases[] = {
        {"click", "click left 150 150\n", "yes", true},
        {"key", "key q\n", "yes", true},
        {"button held over the door", "press left\nmove 150 150\nwait 500\nrelease left\n", "yes", true},
        {"no input", "", "yes", false},
        {"a move only", "move 150 150\n", "yes", false},
        {"click, switched off", "click left 150 150\n", "no", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SetSetting(game, "escapeskip", c.setting);
        e2e::Run r = e2e::RunReplay(game, std::string(c.input) +
                                              "wait 1000\n"
                                              "expect place gamedata/misc/licence/licence.plc\n"
                                              "expect var 610 0\n"
                                              "quit\n");
        EXPECT_EQ(r.status, 0) << r.err << r.log;
        EXPECT_EQ(r.log.find(skipped) != std::string::npos, c.skips) << r.log;
    }
}

// Escape during the take-off ends it as a click does, and the press stops
// there: the licence screen, which counts Escape presses in 198 here, never
// sees it. With escapeskip off the video plays on.
TEST_F(DemoAsShipped, EscapeSkipsAVideo)
{
    if (!fs::exists(game + "/gamedata/video/takeoff.aaf"))
        GTEST_SKIP() << "the demo was built without its video";
    e2e::SetSetting(game, "sound", "no");
    const std::string licence = game + "/gamedata/misc/licence/licence.plc";
    std::string text = ReadFile(licence);
    const size_t at = text.find("\n# The buttons");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 1, "199:0:0:0:1023:767:0:play_anim:gamedata/video/takeoff.aaf:199:1::0::\n"
                        "65534:27:0:0:1023:767:0:::198,65534:+1,0::0::\n");
    WriteFile(licence, text);
    for (const char* setting : {"yes", "no"}) {
        SCOPED_TRACE(std::string("escapeskip = ") + setting);
        e2e::SetSetting(game, "escapeskip", setting);
        const bool skips = std::string(setting) == "yes";
        e2e::Run r = e2e::RunReplay(game, std::string("wait 1000\nexpect var 199 0\nkey ESCAPE\nwait 400\n") +
                                              "expect var 199 " + (skips ? "1" : "0") + "\nexpect var 198 0\nquit\n");
        EXPECT_EQ(r.status, 0) << r.err << r.log;
    }
}

// The message window's buttons on screen (the PDA's origin at 160, 75).
constexpr const char* kYes = "click left 255 256\nwait 300\n";
constexpr const char* kNo = "click left 385 256\nwait 300\n";
// Lines a replay never reaches when the game has ended before them.
constexpr const char* kEnded = "wait 1000\nexpect var 9999 1\n";

// The close button in the hall (a game runs): "Really quit ?" in the
// message window; "No" puts the screen back as it was and plays on, "Yes"
// ends the game cleanly.
TEST_F(Fixture, CloseButtonAsksWhileAGameRuns)
{
    const std::string s = scratch.path + "/";
    e2e::Run r = e2e::RunReplay(game, std::string("wait 500\nclick left 150 150\nwait 500\n") +
                                          "expect place gamedata/hall.plc\nmove 600 400\nwait 300\n"
                                          "shot " + s + "before.bmp\nclose\nwait 300\nshot " + s + "asked.bmp\n" +
                                          kNo + "move 600 400\nwait 300\nshot " + s + "after.bmp\n"
                                          "expect place gamedata/hall.plc\nexpect log GFL! Quit refused.\n"
                                          "close\nwait 300\n" + kYes + kEnded);
    EXPECT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_NE(r.log.find("GFL! Quit confirmed."), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("GFL! ExitGame()"), std::string::npos) << r.log;
    const std::string before = ReadFile(s + "before.bmp"), asked = ReadFile(s + "asked.bmp");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(asked, before) << "no question on screen";
    EXPECT_EQ(ReadFile(s + "after.bmp"), before) << "the screen is not put back after No";
}

// No question where nothing can be lost (the title screen), with
// confirmquit off, or when the game itself ends (its Escape leads to the
// place "exit").
TEST_F(Fixture, NoQuestionOnTheTitleWhenSwitchedOffOrAtTheGamesOwnEnd)
{
    const struct {
        const char* name;
        const char* setting;
        std::string replay;
    } cases[] = {
        {"title screen", "yes", std::string("wait 500\nclose\n") + kEnded},
        {"switched off", "no", std::string("wait 500\nclick left 150 150\nwait 500\nclose\n") + kEnded},
        {"the game's own end", "yes", std::string("wait 500\nclick left 150 150\nwait 500\nkey ESCAPE\n") + kEnded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SetSetting(game, "confirmquit", c.setting);
        e2e::Run r = e2e::RunReplay(game, c.replay);
        EXPECT_EQ(r.status, 0) << r.err << r.log;
        EXPECT_EQ(r.log.find("GFL! Quit refused."), std::string::npos) << r.log;
        EXPECT_EQ(r.log.find("GFL! Quit confirmed."), std::string::npos) << r.log;
        EXPECT_NE(r.log.find("GFL! ExitGame()"), std::string::npos) << r.log;
    }
}

// SIGTERM while a game runs ends it cleanly without asking.
TEST_F(Fixture, TerminateSignalNeverAsks)
{
    // Straight into the hall: a game runs from the start.
    WriteFile(game + "/gamedata/misc/licence/licence.plc", "0:0:0:0:0:0:0:switch_place:gamedata/hall.plc:0:0::0::\n");
    e2e::Child c = e2e::Spawn(game, {});
    ASSERT_TRUE(e2e::WaitForText(game + "/tarvel.log", "Gametime initialized", 30000)) << e2e::ReadText(c.out);
    usleep(300000);
    kill(c.pid, SIGTERM);
    EXPECT_EQ(e2e::WaitExit(c.pid, 30000), 0) << e2e::ReadText(c.out);
    const std::string log = e2e::ReadText(game + "/tarvel.log");
    EXPECT_NE(log.find("ERR! Signal 15 caught"), std::string::npos) << log;
    EXPECT_EQ(log.find("GFL! Quit refused."), std::string::npos) << log;
    EXPECT_NE(log.find("GFL! ExitGame()"), std::string::npos) << log;
}

// The PDA's "Exit" (game control, fifth icon) asks too: "No" keeps the game
// control screen and the game, "Yes" ends the game.
TEST_F(DemoAsShipped, PdaExitAsks)
{
    e2e::SetSetting(game, "sound", "no");
    const std::string exitIcon = std::string(save_e2e::kGameControlButton) + "click left 434 124\nwait 300\n";
    e2e::Run r = e2e::RunReplay(game, std::string(save_e2e::kStart) + kAnnouncement + save_e2e::kOpenPdaOnRamp +
                                          exitIcon + kNo + "expect log PDA! Exit: quit refused.\n" +
                                          save_e2e::kCloseButton + "expect var 0xfffa 2\n"
                                          "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n" +
                                          save_e2e::kOpenPdaOnRamp + exitIcon + kYes + kEnded);
    EXPECT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_NE(r.log.find("PDA! Exit: quit confirmed."), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("GFL! ExitGame()"), std::string::npos) << r.log;
}

// F5 and F9 in the fixture's hall, where "q" counts in 610: F5 saves
// "quick.sav" with a one-line confirmation, F9 loads it, asking first when
// the game changed since.
class QuickSave : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (IsSkipped())
            return;
        WriteFile(game + "/keymap.default", ReadFile(game + "/keymap.default") + "63 @F5\n67 @F9\n");
        WriteFile(game + "/gamedata/hall.plc", ReadFile(game + "/gamedata/hall.plc") +
                                                   "65534:113:0:0:639:479:0:::610,65534:+1,0::0::\n");
    }
    // Into the hall, one "q".
    const std::string kHall = "wait 500\nclick left 150 150\nwait 500\nexpect place gamedata/hall.plc\n"
                              "key q\nwait 200\nexpect var 610 1\n";
    const std::string kSave = "key F5\nwait 200\nclick left 320 240\nwait 300\n";  // the line read and clicked away
};

TEST_F(QuickSave, SaveAndLoadRoundTrip)
{
    e2e::Run r = e2e::RunReplay(game, kHall + kSave + "expect log GIO! Game saved to quick.sav\n"
                                      // Changed since: F9 asks; No keeps the game as it is.
                                      "key q\nwait 200\nexpect var 610 2\n"
                                      "key F9\nwait 300\n" + kNo + "expect var 610 2\n"
                                      "expect log GIO! Quick load refused.\n"
                                      // Yes loads it: back to one "q", in the hall.
                                      "key F9\nwait 300\n" + kYes + "wait 500\nexpect var 610 1\n"
                                      "expect place gamedata/hall.plc\n"
                                      // Nothing changed since: F9 loads without asking.
                                      "key F9\nwait 500\nexpect var 610 1\n"
                                      "key q\nwait 200\nexpect var 610 2\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err << r.log;
    // Two loads: the confirmed one and the one without a question.
    size_t loads = 0;
    for (size_t at = r.log.find("GIO! Game loaded from quick.sav"); at != std::string::npos;
         at = r.log.find("GIO! Game loaded from quick.sav", at + 1))
        ++loads;
    EXPECT_EQ(loads, 2u) << r.log;
    // Described "Quick save" and the place's name, at the place itself.
    const std::string sav = ReadFile(game + "/quick.sav");
    ASSERT_GE(sav.size(), 328u);
    EXPECT_EQ(std::string(sav.c_str() + 40), "Quick save: hall");
    EXPECT_EQ(std::string(sav.c_str() + 72), "gamedata/hall.plc");
    EXPECT_TRUE(fs::exists(game + "/quick.nb"));
    EXPECT_TRUE(fs::exists(game + "/quick.smb"));
}

// The keys are left to the game when its place tests them, when quicksave
// is off, and F5 on the title screen (no game runs) saves nothing.
TEST_F(QuickSave, KeysLeftToTheGame)
{
    const struct {
        const char* name;
        const char* setting;
        std::string replay;
        int f5seen;  // what the place saw of F5 (611)
    } cases[] = {
        {"the place uses F5", "yes", kHall + "key F5\nwait 300\n", 1},
        {"switched off", "no", kHall + "key F5\nwait 300\n", 0},
        {"on the title screen", "yes", "wait 500\nkey F5\nwait 300\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SetSetting(game, "quicksave", c.setting);
        std::string hall = ReadFile(game + "/gamedata/hall.plc");
        if (c.f5seen)
            WriteFile(game + "/gamedata/hall.plc", hall + "65534:19:0:0:639:479:0:::611,65534:1,0::0::\n");
        e2e::Run r = e2e::RunReplay(game, c.replay + "expect var 611 " + std::to_string(c.f5seen) + "\nquit\n");
        WriteFile(game + "/gamedata/hall.plc", hall);
        EXPECT_EQ(r.status, 0) << r.err << r.log;
        EXPECT_FALSE(fs::exists(game + "/quick.sav"));
    }
}

TEST_F(QuickSave, LoadWithoutAQuickSaveSaysSo)
{
    e2e::Run r = e2e::RunReplay(game, kHall + "key F9\nwait 200\nshot " + scratch.path +
                                          "/none.bmp\nclick left 320 240\nwait 300\n"
                                          "expect place gamedata/hall.plc\nexpect var 610 1\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_EQ(r.log.find("Game loaded"), std::string::npos) << r.log;
}

} // namespace
