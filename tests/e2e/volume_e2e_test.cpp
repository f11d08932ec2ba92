// The volume settings of "thetarvel.rc" through the whole engine: a game
// that plays one tone is run on SDL's disk audio driver, and the loudest
// sample of what the device was given is measured.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../sound/wav_files.h"
#include "fixture_game.h"
#include "support/core_support.h"

namespace {

using core_test::WriteFile;

class VolumeE2e : public e2e::FixtureGameTest {
protected:
    // The largest distance from silence in the device's output of a run
    // with these settings; -1 when the run failed.
    int Peak(const std::string& volume, const std::string& speechVolume)
    {
        WriteFile(game + "/thetarvel.rc", "DisplayDriver = sdl\n"
                                          "SoundDriver = sdl\n"
                                          "sound = yes\n"
                                          "speech = 1\n"
                                          "animations = no\n"
                                          "backanims = no\n"
                                          "volume = " + volume + "\n"
                                          "speechvolume = " + speechVolume + "\n");
        const std::string out = scratch.path + "/device.raw";
        std::remove(out.c_str());
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        // The game ends by itself once the tone has been played.
        e2e::Run r = e2e::RunReplay(game, "wait 60000\n", "", "disk");
        unsetenv("SDL_DISKAUDIOFILE");
        EXPECT_EQ(r.status, 0) << r.err << r.log;
        EXPECT_NE(r.log.find("GFL! Sound engine initialized."), std::string::npos) << r.log;
        const std::string played = core_test::ReadFile(out);
        EXPECT_GT(played.size(), 8192u) << "the device was given almost nothing";
        int peak = played.empty() ? -1 : 0;
        for (char c : played) {
            const int d = std::abs(int(uint8_t(c)) - 128);
            peak = d > peak ? d : peak;
        }
        return peak;
    }
    void SetUp() override
    {
        e2e::FixtureGameTest::SetUp();
        if (IsSkipped())
            return;
        // Half a second of a square wave 64 above and below silence.
        std::string tone;
        for (int frame = 0; frame < 11025; frame++)
            tone.append(2, char((frame / 25) % 2 ? 0xc0 : 0x40));
        WriteFile(game + "/gamedata/sound/tone.wav", MakeWav({}, tone));
        WriteFile(game + "/gamedata/misc/licence/licence.plc",
                  "!gamedata/pics/room.jpg:PIC_ROOM\n"
                  "$gamedata/sound/tone.wav:SND_TONE\n"
                  "65531:0:0:0:639:479:0:display_tga:PIC_ROOM:700:1::0::\n"
                  "700:1:0:0:639:479:0:play_sound:SND_TONE:700:2::0::\n"
                  "700:2:0:0:639:479:0:wait_sound:SND_TONE:700:3::0::\n"
                  "700:3:0:0:639:479:0:switch_place:exit:0:0::0::\n");
    }
};

TEST_F(VolumeE2e, EffectsFollowVolumeAndNotSpeechVolume)
{
    const struct {
        const char *volume, *speech;
        int peak;
    } cases[] = {
        {"100", "100", 64},
        {"50", "100", 32},
        {"100", "0", 64},  // the speech volume leaves effects alone
        {"25", "100", 16},
        {"0", "100", 0},
        {"250", "100", 64},  // read and clamped like the other numbers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("volume ") + c.volume + ", speechvolume " + c.speech);
        EXPECT_EQ(Peak(c.volume, c.speech), c.peak);
    }
}

}  // namespace
