#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "data/config.h"
#include "support/core_support.h"

namespace {

using core_test::ScratchDir;
using core_test::WriteFile;
using core_test::ReadFile;

class Config : public ::testing::Test {
protected:
    ScratchDir dir;
    core_test::LogCapture log;
    const std::vector<std::string>& logs = log.Lines();
    void SetUp() override
    {
        InitGLog("config_test.log");
        ConfigDefaults();
    }
    void TearDown() override { ConfigDefaults(); }
    int Load(const std::string& text)
    {
        WriteFile("thetarvel.rc", text);
        return LoadConfig();
    }
};

TEST_F(Config, DefaultsAtProgramLoad)
{
    EXPECT_STREQ(KeymapFile, "");
    EXPECT_EQ(EnableBackAnims, 0);
    EXPECT_EQ(Animations, 0);
    EXPECT_EQ(Videomode, 1);
    EXPECT_EQ(AAF_GetVideomode(), 1);
    EXPECT_EQ(SoundFX, 0);
    EXPECT_EQ(Speech, 1);
    EXPECT_STREQ(TarvelDir, ".");
    EXPECT_STREQ(SndDriver, "oss");
    EXPECT_STREQ(SndDevice, "/dev/dsp");
    EXPECT_STREQ(Display, "svga");
    EXPECT_STREQ(DisplayArg, "auto");
    EXPECT_EQ(Scale, 0);
    EXPECT_EQ(Volume, 100);
    EXPECT_EQ(SpeechVolume, 100);
    // The comforts are on unless the file says no.
    EXPECT_EQ(ConfirmQuit, 1);
    EXPECT_EQ(EscapeSkip, 1);
    EXPECT_EQ(QuickSave, 1);
    EXPECT_EQ(RememberWindow, 1);
    EXPECT_EQ(SoundMissing, 0);
}

TEST_F(Config, SwitchAndNumberLines)
{
    struct Case {
        const char* line;
        int* setting;
        int expected;
    } cases[] = {
        {"SOUND = YES\n", &SoundFX, 1},
        {"sound=2\n", &SoundFX, 2},
        {"sound = on\n", &SoundFX, 0},
        {"sound\tno\n", &SoundFX, 0},
        {"sound yes\n", &SoundFX, 0},  // no "=": switches become 0
        {"  sound = yes\n", &SoundFX, 7},  // not at the line's start: ignored
        {"soundfx = yes\n", &SoundFX, 7},  // another word
        {"backanims = yes # comment\n", &EnableBackAnims, 1},
        {"backanims = yes#comment\n", &EnableBackAnims, 1},
        {"animations = 1\n", &Animations, 1},
        {"videomode = 3\n", &Videomode, 3},
        // Numbers are clamped to their range, switches only to the int's
        // (2147483648 would otherwise wrap round to a negative number, and
        // 4294967296 to 0, which is off).
        {"videomode = 9\n", &Videomode, 4},
        {"videomode = 0\n", &Videomode, 1},
        {"videomode = 2147483648\n", &Videomode, 4},
        {"videomode = -2147483648\n", &Videomode, 1},
        {"speech = -2147483648\n", &Speech, 0},
        {"speech = 2147483648\n", &Speech, 3},
        {"speech = 4\n", &Speech, 3},
        {"sound = 4294967296\n", &SoundFX, 2147483647},
        {"sound = -99999999999\n", &SoundFX, -2147483647 - 1},
        {"speech = 3\n", &Speech, 3},
        {"speech =\n", &Speech, 0},
        {"scale = 2\n", &Scale, 2},
        {"scale = 5\n", &Scale, 0},
        {"volume = 40\n", &Volume, 40},
        {"volume = 0\n", &Volume, 0},
        {"volume = 101\n", &Volume, 100},
        {"volume = -5\n", &Volume, 0},
        {"volume = loud\n", &Volume, 0},
        {"speechvolume = 75 # quieter voices\n", &SpeechVolume, 75},
        {"speechvolume = 1000\n", &SpeechVolume, 100},
        {"speechvolume = 60\n", &Speech, 7},  // "speech" is another key
        {"speech = 2\n", &SpeechVolume, 7},
        {"SoundDriver = sdl\n", &SoundFX, 7},  // only the driver changes
        {"sound = no\nsound = yes\n", &SoundFX, 1},  // the last line wins
        {"sound = -3\n", &SoundFX, -3},
        {"confirmquit = no\n", &ConfirmQuit, 0},
        {"escapeskip = no\n", &EscapeSkip, 0},
        {"quicksave = no\n", &QuickSave, 0},
        {"rememberwindow = no\n", &RememberWindow, 0},
        {"rememberwindow = yes\n", &RememberWindow, 1},
    };
    for (const Case& c : cases) {
        ConfigDefaults();
        *c.setting = 7;
        ASSERT_EQ(Load(c.line), 1) << c.line;
        EXPECT_EQ(*c.setting, c.expected) << c.line;
    }
}

TEST_F(Config, TextLines)
{
    ASSERT_EQ(Load("# settings\n"
                   "keymap = my.keys\n"
                   "TarvelDir=/games/tarvel   # where\n"
                   "SoundDriver = sdl\n"
                   "SoundDevice = default\n"
                   "DisplayDriver = sdl\n"
                   "DisplayArg\n"  // no "=": text unchanged
                   "\n"
                   "unknown = 5\n"),
              1);
    EXPECT_STREQ(KeymapFile, "my.keys");
    EXPECT_STREQ(TarvelDir, "/games/tarvel");
    EXPECT_STREQ(SndDriver, "sdl");
    EXPECT_STREQ(SndDevice, "default");
    EXPECT_STREQ(Display, "sdl");
    EXPECT_STREQ(DisplayArg, "auto");
    EXPECT_EQ(SoundFX, 0);
}

TEST_F(Config, LongValuesAreBoundedByTheSetting)
{
    std::string longName(200, 'k');
    ASSERT_EQ(Load("keymap = " + longName + "\n"), 1);
    EXPECT_EQ(std::string(KeymapFile), longName.substr(0, sizeof KeymapFile - 1));
    // A key name inside the rest of an over-long line is not a key.
    ASSERT_EQ(Load("#" + std::string(253, 'x') + "sound = 1\n"), 1);
    EXPECT_EQ(SoundFX, 0);
}

TEST_F(Config, GetConfigLine)
{
    char dest[256] = "unchanged";
    EXPECT_EQ(GetConfigLine("key = value rest\n", dest), 255);
    EXPECT_STREQ(dest, "value");
    EXPECT_EQ(GetConfigLine("key value\n", dest), 0);
    EXPECT_STREQ(dest, "value");
    EXPECT_EQ(GetConfigLine("key = 42\n", nullptr), 42);
    EXPECT_EQ(GetConfigLine("key = Yes\n", nullptr), 1);
    EXPECT_EQ(GetConfigLine("key = nope\n", nullptr), 0);
    EXPECT_EQ(GetConfigLine("key = 5=6\n", nullptr), 5);
}

TEST_F(Config, MissingFileFails)
{
    EXPECT_EQ(LoadConfig(), 0);
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back(), "CFG! Laoding config file failed. ( thetarvel.rc )\n");
    EXPECT_EQ(SaveConfig(), 0);
    EXPECT_EQ(logs.back(), "CFG! FAILED.\n");
}

TEST_F(Config, RewriteReplacesOwnedLinesAndKeepsTheRest)
{
    const std::string before =
        "# tarvel settings\n"
        "keymap = my.keys\n"
        "sound = yes # effects\n"
        "SPEECH=1\n"
        "animations = no\n"
        "backanims = no\n"
        "videomode = 1\n"
        "TarvelDir = /games/x\n"
        "SoundDriver = sdl\n"
        "scale = 2\n"
        "volume = 30 # quieter\n"
        "speechvolume = 80\n"
        "  sound = yes\n";
    ASSERT_EQ(Load(before), 1);
    SoundFX = 0;
    Speech = 3;
    Animations = 1;
    EnableBackAnims = 1;
    AAF_SetVideomode(4);
    ASSERT_EQ(SaveConfig(), 1);
    EXPECT_EQ(ReadFile("thetarvel.rc"),
              "# tarvel settings\n"
              "keymap = my.keys\n"
              "sound = no\n"
              "speech = 3\n"
              "animations = yes\n"
              "backanims = yes\n"
              "videomode = 4\n"
              "TarvelDir = /games/x\n"
              "SoundDriver = sdl\n"
              "scale = 2\n"
              "volume = 30 # quieter\n"
              "speechvolume = 80\n"
              "  sound = yes\n");
    EXPECT_FALSE(std::filesystem::exists("tgtemp.tmp"));
    // The rewritten file reads back to the same settings.
    ConfigDefaults();
    ASSERT_EQ(LoadConfig(), 1);
    EXPECT_EQ(SoundFX, 0);
    EXPECT_EQ(Speech, 3);
    EXPECT_EQ(Videomode, 4);
    EXPECT_EQ(Scale, 2);
    EXPECT_EQ(Volume, 30);
    EXPECT_EQ(SpeechVolume, 80);
}

TEST_F(Config, KeyWithoutLineIsNotAddedAndLongLinesSurvive)
{
    std::string longComment = "#" + std::string(300, 'c') + "\n";
    ASSERT_EQ(Load(longComment + "sound = yes"), 1);  // last line without line end
    EXPECT_EQ(SoundFX, 1);
    Speech = 2;
    ASSERT_EQ(SaveConfig(), 1);
    EXPECT_EQ(ReadFile("thetarvel.rc"), longComment + "sound = yes\n");
}

TEST_F(Config, FailedRewriteLeavesTheOldFile)
{
    ASSERT_EQ(Load("sound = yes\n"), 1);
    SoundFX = 0;
    // A directory in the temporary file's place: it cannot be created.
    std::filesystem::create_directory("tgtemp.tmp");
    EXPECT_EQ(SaveConfig(), 0);
    EXPECT_EQ(logs.back(), "CFG! Cannot open temp file. ( tgtemp.tmp )\n");
    EXPECT_EQ(ReadFile("thetarvel.rc"), "sound = yes\n");
}

// Start-up without an audio device: the game runs silent, but what the file
// asks for is what a rewrite writes, and what the player sets is kept apart.
TEST_F(Config, WithoutAudioDeviceTheFileKeepsWhatItAsked)
{
    const std::string rc = "# mine\nsound = yes\nspeech = 3\nvideomode = 1\n";
    ASSERT_EQ(Load(rc), 1);
    config_MarkSoundMissing();
    EXPECT_EQ(SoundFX, 0);
    EXPECT_EQ(Speech, 1);  // the text of a line meant to be heard
    EXPECT_EQ(WantedSoundFX, 1);
    EXPECT_EQ(WantedSpeech, 3);
    ASSERT_EQ(SaveConfig(), 1);
    EXPECT_EQ(ReadFile("thetarvel.rc"), rc);

    // The player's choice goes into the wanted values; the game stays silent.
    config_SetSound(0, 2);
    EXPECT_EQ(SoundFX, 0);
    EXPECT_EQ(Speech, 1);
    ASSERT_EQ(SaveConfig(), 1);
    EXPECT_EQ(ReadFile("thetarvel.rc"), "# mine\nsound = no\nspeech = 2\nvideomode = 1\n");

    // Read again: wanted again, silent still.
    ASSERT_EQ(Load("sound = yes\nspeech = 2\n"), 1);
    EXPECT_EQ(SoundFX, 0);
    EXPECT_EQ(Speech, 1);
    EXPECT_EQ(WantedSoundFX, 1);
    EXPECT_EQ(WantedSpeech, 2);

    // Speech and sound both off stay off.
    ConfigDefaults();
    Speech = 0;
    config_MarkSoundMissing();
    EXPECT_EQ(Speech, 0);
}

TEST_F(Config, WithADeviceTheChoiceIsTheRunningSetting)
{
    config_SetSound(1, 3);
    EXPECT_EQ(SoundFX, 1);
    EXPECT_EQ(Speech, 3);
}

// The window kept for the next start: only DisplayArg and scale change,
// missing lines are added, everything else stays byte for byte.
TEST_F(Config, WindowIsKeptInTheFile)
{
    const struct {
        const char* before;
        int full, scale;
        const char* after;
    } cases[] = {
        {"sound = yes # mine\nDisplayArg = auto\nscale = 0\n", 1, 2,
         "sound = yes # mine\nDisplayArg = full\nscale = 2\n"},
        {"DisplayArg = full # big\nscale = 2\n", 0, 2, "DisplayArg = auto\nscale = 2\n"},
        // A window argument other than "full" is already a window.
        {"DisplayArg = window # mine\n", 0, 3, "DisplayArg = window # mine\nscale = 3\n"},
        {"# nothing of the window\nsound = no", 1, 1, "# nothing of the window\nsound = no\nDisplayArg = full\nscale = 1\n"},
        {"", 0, 2, "scale = 2\n"},
        // -1: that line stays as it is.
        {"DisplayArg = full # big\nscale = 3\n", -1, 2, "DisplayArg = full # big\nscale = 2\n"},
        {"DisplayArg = auto\nscale = 0 # auto\n", 1, -1, "DisplayArg = full\nscale = 0 # auto\n"},
        {"sound = no\n", 1, -1, "sound = no\nDisplayArg = full\n"},
    };
    for (const auto& c : cases) {
        WriteFile("thetarvel.rc", c.before);
        ASSERT_EQ(config_SaveWindow(c.full, c.scale), 1) << c.before;
        EXPECT_EQ(ReadFile("thetarvel.rc"), c.after) << c.before;
        // What was written reads back as the window it describes.
        ConfigDefaults();
        ASSERT_EQ(LoadConfig(), 1);
        if (c.full >= 0) {
            EXPECT_EQ(std::string(DisplayArg) == "full", c.full == 1) << c.after;
        }
        if (c.scale >= 0) {
            EXPECT_EQ(Scale, c.scale) << c.after;
        }
    }
}

}  // namespace
