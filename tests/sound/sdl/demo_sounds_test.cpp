// Every sound of the built demo game reaches the output stream: each file is
// loaded (and converted) by the engine's loader, a slice of it is played
// alone through the real SDL driver on SDL's disk audio driver, and the
// slice's bytes must turn up in what the device wrote.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "sound/mixer.h"
#include "sound/sdl/sound_sdl.h"
#include "sound/sound.h"

namespace fs = std::filesystem;

namespace {

const SoundDriver* const kDrivers[] = {&sdl_mSoundDriver, nullptr};

// The liveliest 2205-byte window (50 ms) of a sound, so silence at either
// end cannot make a missing sound look found.
size_t LiveliestWindow(const WAVFILE* w, size_t len)
{
    size_t best = 0;
    long bestScore = -1;
    for (size_t at = 0; at + len <= w->size; at += len / 2) {
        long score = 0;
        for (size_t i = at; i < at + len; ++i)
            score += std::abs(int(w->data[i]) - 0x80);
        if (score > bestScore) {
            bestScore = score;
            best = at;
        }
    }
    return best;
}

TEST(DemoSounds, EverySoundOfTheDemoReachesTheOutputStream)
{
    const fs::path demo = fs::path(TARVEL_BINARY_DIR) / "demo";
    if (!fs::exists(demo / "thetarvel.rc"))
        GTEST_SKIP() << "the demo is not built";
    std::vector<std::string> wavs;
    for (const auto& e : fs::recursive_directory_iterator(demo / "gamedata"))
        if (e.path().extension() == ".wav")
            wavs.push_back(fs::relative(e.path(), demo).string());
    std::sort(wavs.begin(), wavs.end());
    ASSERT_GE(wavs.size(), 10u);

    const fs::path out = fs::temp_directory_path() / ("tarvel-demo-sounds-" + std::to_string(getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    const fs::path here = fs::current_path();
    fs::current_path(demo);
    sound_mDrivers = kDrivers;
    ASSERT_EQ(SoundInit(22050, 2, 8, "sdl", ""), 1);

    struct Played {
        std::string path;
        std::string bytes;
    };
    std::vector<Played> played;
    for (const std::string& path : wavs) {
        WAVFILE* w = LoadWave(path.c_str());
        EXPECT_NE(w, nullptr) << path;
        if (!w)
            continue;
        EXPECT_GE(w->size, 512u) << path;
        // A view of at most 50 ms of the sound: the mixer knows a sound by its record.
        WAVFILE slice = *w;
        const size_t len = std::min<size_t>(2204, w->size & ~size_t(1));  // whole stereo frames
        const size_t at = LiveliestWindow(w, len) & ~size_t(1);
        slice.data = w->data + at;
        slice.size = uint32_t(len);
        played.push_back({path, std::string(reinterpret_cast<char*>(slice.data), len)});
        EXPECT_NE(played.back().bytes.find_first_not_of(char(0x80)), std::string::npos)
            << path << " is silent: finding it would prove nothing";
        EXPECT_EQ(AddSound(&slice, 0), 1) << path;
        for (int i = 0; i < 200 && SoundStatus(&slice); ++i)
            clock_SleepRealMs(5);
        EXPECT_EQ(SoundStatus(&slice), 0) << path;
        // Let the device write the buffer that holds the end of the slice.
        clock_SleepRealMs(120);
        StopSound(&slice, 0);
        CloseWave(w);
    }
    SoundExit();
    fs::current_path(here);

    std::ifstream f(out, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const std::string stream = s.str();
    fs::remove(out);
    for (const Played& p : played)
        EXPECT_NE(stream.find(p.bytes), std::string::npos) << p.path << " is not in the output stream";
}

} // namespace
