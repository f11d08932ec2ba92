// The real SDL driver, on SDL's disk audio driver: what the callback mixes
// ends up in a file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "sound/mixer.h"
#include "sound/sdl/sound_sdl.h"
#include "sound/sound.h"
#include "sound/wav.h"
#include "support/core_support.h"
#include "../wav_files.h"

namespace {

const SoundDriver* const kDrivers[] = {&sdl_mSoundDriver, nullptr};

using core_test::ReadFile;

long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// SDL's disk audio driver writing into a scratch file while it lives; the
// dummy driver again afterwards.
struct DiskAudio {
    ScratchDir dir;
    SoundLog log;
    const std::string out = dir.path + "/out.raw";
    DiskAudio()
    {
        dir.files.push_back(out);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    }
    ~DiskAudio()
    {
        unsetenv("SDL_DISKAUDIOFILE");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    DiskAudio(const DiskAudio&) = delete;
    DiskAudio& operator=(const DiskAudio&) = delete;
};

TEST(SoundSdl, DiskDriverRecordsTheMixedSound)
{
    DiskAudio disk;
    ScratchDir& dir = disk.dir;
    SoundLog& log = disk.log;
    const std::string& out = disk.out;

    // U8 stereo 22050: mixed onto silence it comes out byte for byte.
    std::string samples;
    for (int i = 0; i < 6000; i++)
        samples.push_back(char(0x10 + (i * 37) % 0x60));
    const std::string path = dir.Write("tone.wav", MakeWav({}, samples));
    // A file in another layout is converted by SDL once the driver is open.
    WavSpec m16;
    m16.channels = 1;
    m16.bits = 16;
    m16.rate = 11025;
    const std::string other = dir.Write("m16.wav", MakeWav(m16, S16({1000, 2000, 3000, 4000})));

    sound_mDrivers = kDrivers;
    ASSERT_EQ(SoundInit(22050, 2, 8, "sdl", "/dev/dsp"), 1) << log.Text();
    EXPECT_NE(log.Text().find("SND! SDL driver initialized.\n"), std::string::npos);
    ASSERT_NE(sound_mInfo, nullptr);
    ASSERT_NE(LoadWave, nullptr);
    ASSERT_NE(SoundFadeOut, nullptr);

    WAVFILE* m = LoadWave(other.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->channels, 2);
    EXPECT_EQ(m->sampleRate, 22050u);
    EXPECT_EQ(m->bitsPerSample, 8);

    WAVFILE* w = LoadWave(path.c_str());
    ASSERT_NE(w, nullptr);
    SoundPause();
    SoundContinue();
    EXPECT_EQ(AddSound(w, 0), 1);
    EXPECT_EQ(SoundStatus(w), 1);

    // Bounded real-time wait: the disk driver writes one buffer per ~46 ms.
    for (int i = 0; i < 250 && SoundStatus(w); i++)
        clock_SleepMs(20);
    EXPECT_EQ(SoundStatus(w), 0);
    const long want = long(samples.size()) + 4 * 2048;
    for (int i = 0; i < 100 && FileSize(out) < want; i++)
        clock_SleepMs(20);

    CloseWave(m);
    CloseWave(w);
    SoundFadeOut();
    SoundExit();
    EXPECT_EQ(sound_mInfo, nullptr);
    // Sound is off again: the operations are empty.
    EXPECT_EQ(AddSound, nullptr);
    EXPECT_EQ(LoadWave, nullptr);
    EXPECT_EQ(SoundExit, nullptr);

    const std::string recorded = ReadFile(out);
    EXPECT_NE(recorded.find(samples), std::string::npos) << "recorded " << recorded.size() << " bytes";
}

// The volumes reach what the device plays: an effect at "volume" 50 and a
// spoken line at "speechvolume" 25, one after the other, come out of the
// disk driver at half and a quarter of their offset from silence, and
// nothing at the level they were recorded at.
TEST(SoundSdl, DiskDriverPlaysEffectsAndVoicesAtTheirVolumes)
{
    DiskAudio disk;
    ScratchDir& dir = disk.dir;
    const std::string& out = disk.out;
    const std::string loud(8192, char(0xc0));  // 64 above silence
    const std::string effectPath = dir.Write("effect.wav", MakeWav({}, loud));
    const std::string voicePath = dir.Write("voice.wav", MakeWav({}, loud));
    SoundSetVolume(50, 25);
    sound_mDrivers = kDrivers;
    ASSERT_EQ(SoundInit(22050, 2, 8, "sdl", "/dev/dsp"), 1) << disk.log.Text();
    WAVFILE* effect = LoadWave(effectPath.c_str());
    WAVFILE* voice = LoadWave(voicePath.c_str());
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(voice, nullptr);
    voice->voice = 1;
    for (WAVFILE* w : {effect, voice}) {
        ASSERT_NE(AddSound(w, 0), 0);
        for (int i = 0; i < 250 && SoundStatus(w); i++)
            clock_SleepMs(20);
        EXPECT_EQ(SoundStatus(w), 0);
    }
    const long want = 2 * long(loud.size()) + 4 * 2048;
    for (int i = 0; i < 100 && FileSize(out) < want; i++)
        clock_SleepMs(20);
    CloseWave(effect);
    CloseWave(voice);
    SoundExit();
    SoundSetVolume(100, 100);

    const std::string recorded = ReadFile(out);
    long half = 0, quarter = 0, full = 0, other = 0;
    for (char c : recorded) {
        const uint8_t b = uint8_t(c);
        half += b == 0xa0;
        quarter += b == 0x90;
        full += b == 0xc0;
        other += b != 0xa0 && b != 0x90 && b != 0x80;
    }
    EXPECT_EQ(half, long(loud.size())) << "the effect at volume 50";
    EXPECT_EQ(quarter, long(loud.size())) << "the spoken line at speech volume 25";
    EXPECT_EQ(full, 0);
    EXPECT_EQ(other, 0) << "bytes that are neither silence nor the scaled sounds";
}

// The loader's conversion through SDL's converter, as the driver installs it.
using SdlConvert = WavTest;

// SDL's converter resamples with its own filter: the values are not the
// plain converter's, but the length doubles and a steady level stays put.
TEST_F(SdlConvert, SixteenBitMono11025)
{
    std::string src;
    for (int i = 0; i < 2000; i++)
        PutLe(src, uint32_t(uint16_t(16384)), 2);
    uint8_t* out = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(SoundConvert_sdl({11025, 1, 16}, reinterpret_cast<const uint8_t*>(src.data()),
                                 uint32_t(src.size()), wav_mTarget, &out, &n));
    EXPECT_NEAR(double(n), 2000.0 * 2 * 2, 2000.0 * 4 * 0.02);
    EXPECT_EQ(n % 2, 0u);
    int steady = 0;
    for (uint32_t i = n / 4; i < 3 * n / 4; i++)
        steady += (out[i] >= 190 && out[i] <= 194);
    EXPECT_EQ(steady, int(3 * n / 4 - n / 4));
    std::free(out);

    // And through the loader, as the driver installs it.
    wav_mConvert = SoundConvert_sdl;
    WavSpec spec;
    spec.channels = 1;
    spec.bits = 16;
    spec.rate = 11025;
    const std::string path = dir.Write("sdl.wav", MakeWav(spec, src));
    WAVFILE* w = WaveLoad(path.c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->channels, 2);
    EXPECT_EQ(w->sampleRate, 22050u);
    EXPECT_EQ(w->bitsPerSample, 8);
    EXPECT_NEAR(double(w->size), 8000.0, 160.0);
    EXPECT_NEAR(w->data[w->size / 2], 192, 2);
    WaveClose(w);
}

}  // namespace
