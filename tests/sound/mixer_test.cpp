// The driver's rules, checked by calling the audio callback on plain buffers
// with the plain mix kernel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sound/mixer.h"
#include "sound/wav.h"
#include "wav_files.h"

namespace {

constexpr int kLen = 2048;  // one callback of the 22050 Hz stereo stream

// A sound of `size` bytes all of one level; level - 0x80 is what it adds.
WAVFILE* Tone(uint8_t level, uint32_t size)
{
    WAVFILE* w = AllocSOUND();
    w->channels = 2;
    w->sampleRate = 22050;
    w->bitsPerSample = 8;
    w->size = size;
    w->data = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    std::memset(w->data, level, size);
    return w;
}

struct MixerTest : ::testing::Test {
    SoundLog log;
    std::vector<WAVFILE*> owned;
    std::vector<uint8_t> buf = std::vector<uint8_t>(kLen);

    void SetUp() override
    {
        SoundMixerReset();
        SoundSetVolume(100, 100);
        sound_mMix = SoundMixPlain;
    }
    void TearDown() override
    {
        SoundMixerReset();
        SoundSetVolume(100, 100);
        for (WAVFILE* w : owned)
            WaveClose(w);
    }
    WAVFILE* Make(uint8_t level, uint32_t size)
    {
        owned.push_back(Tone(level, size));
        return owned.back();
    }
    WAVFILE* Voice(uint8_t level, uint32_t size)
    {
        WAVFILE* w = Make(level, size);
        w->voice = 1;
        return w;
    }
    // Mixes one callback; returns the buffer's first byte.
    int Mix()
    {
        SoundMix_sdl(nullptr, buf.data(), kLen);
        return buf[0];
    }
    // The level of bytes [from, to) of the last buffer, or -1 if they differ.
    int Level(int from = 0, int to = kLen) const
    {
        for (int i = from; i < to; i++)
            if (buf[i] != buf[from])
                return -1;
        return buf[from];
    }
};

TEST_F(MixerTest, PlainKernelClipsLikeSdl)
{
    uint8_t dst[] = {0x80, 0xf0, 0x10, 0x00, 0xff};
    const uint8_t src[] = {0x90, 0xf0, 0x10, 0x80, 0x00};
    SoundMixPlain(dst, src, sizeof dst);
    const uint8_t want[] = {0x90, 0xff, 0x00, 0x00, 0x7f};
    EXPECT_EQ(0, std::memcmp(dst, want, sizeof dst));
}

TEST_F(MixerTest, SilenceAndAddition)
{
    std::memset(buf.data(), 0x33, kLen);
    EXPECT_EQ(Mix(), 0x80);
    EXPECT_EQ(Level(), 0x80);

    WAVFILE* a = Make(0x90, 100000);
    WAVFILE* b = Make(0xa0, 100000);
    EXPECT_EQ(SoundAdd_sdl(a, 0), 1);
    EXPECT_EQ(SoundAdd_sdl(b, 0), 2);
    Mix();
    EXPECT_EQ(Level(), 0xb0);
}

TEST_F(MixerTest, EightChannelsThenNoneUntilOneEnds)
{
    WAVFILE* s = Make(0x81, 3000);
    for (int i = 1; i <= 8; i++)
        EXPECT_EQ(SoundAdd_sdl(s, 0), i);
    EXPECT_EQ(SoundAdd_sdl(s, 0), 0);
    Mix();
    EXPECT_EQ(Level(), 0x88);
    // 3000 bytes: the pass ends 952 bytes into the second callback.
    Mix();
    EXPECT_EQ(Level(0, 952), 0x88);
    EXPECT_EQ(Level(952), 0x80);
    EXPECT_EQ(SoundStatus_sdl(s), 0);
    EXPECT_EQ(SoundAdd_sdl(s, 0), 1);
}

TEST_F(MixerTest, NullSoundsAreIgnored)
{
    EXPECT_EQ(SoundAdd_sdl(nullptr, 0), 0);
    EXPECT_EQ(SoundPlay_sdl(nullptr, 1), 0);
    EXPECT_EQ(SoundQueue_sdl(nullptr, 1), 0);
    EXPECT_EQ(SoundStatus_sdl(nullptr), 0);
    SoundStop_sdl(nullptr, 0);
    EXPECT_EQ(Mix(), 0x80);
    EXPECT_EQ(sound_mSolo, -1);
}

TEST_F(MixerTest, LoopingAndStopModes)
{
    WAVFILE* s = Make(0x90, 3000);
    ASSERT_EQ(SoundAdd_sdl(s, 1), 1);
    for (int pass = 0; pass < 2; pass++) {
        Mix();
        EXPECT_EQ(Level(), 0x90);
        Mix();
        EXPECT_EQ(Level(0, 952), 0x90);
        EXPECT_EQ(Level(952), 0x80);
        EXPECT_EQ(SoundStatus_sdl(s), 1);
        // Between passes the looping channel is not free.
        WAVFILE* other = Make(0x80, 10);  // silent: only its channel matters
        EXPECT_EQ(SoundAdd_sdl(other, 0), 2);
    }

    // Mode 1: the running pass plays to its end, then silence.
    Mix();
    SoundStop_sdl(s, 1);
    EXPECT_EQ(SoundStatus_sdl(s), 1);
    Mix();
    EXPECT_EQ(Level(0, 952), 0x90);
    EXPECT_EQ(SoundStatus_sdl(s), 0);
    Mix();
    EXPECT_EQ(Level(), 0x80);

    // Mode 0: silent from the next callback.
    ASSERT_EQ(SoundAdd_sdl(s, 1), 1);
    SoundStop_sdl(s, 0);
    EXPECT_EQ(SoundStatus_sdl(s), 0);
    Mix();
    EXPECT_EQ(Level(), 0x80);
}

TEST_F(MixerTest, QueueTakesOverAtTheEndOfAPass)
{
    WAVFILE* a = Make(0x90, kLen);
    WAVFILE* b = Make(0xa0, kLen);
    ASSERT_EQ(SoundQueue_sdl(a, 1), 1);
    EXPECT_TRUE(sound_mChannel[0].flags & SOUND_CHAN_QUEUE);
    ASSERT_EQ(SoundQueue_sdl(b, 1), 1);
    Mix();
    EXPECT_EQ(Level(), 0x90);
    EXPECT_EQ(SoundStatus_sdl(b), 0);  // waiting in the ring
    Mix();
    EXPECT_EQ(Level(), 0xa0);  // a does not repeat
    Mix();
    EXPECT_EQ(Level(), 0xa0);  // b repeats until something else is queued
    EXPECT_EQ(SoundStatus_sdl(a), 0);

    // The queue channel with entries waiting is not handed out.
    WAVFILE* c = Make(0xb0, kLen);
    SoundStop_sdl(b, 0);
    ASSERT_EQ(SoundQueue_sdl(c, 0), 1);
    EXPECT_EQ(SoundAdd_sdl(a, 0), 2);
    Mix();
    EXPECT_EQ(Level(), 0xc0);  // c on the queue channel plus a
}

TEST_F(MixerTest, RingHoldsEightAndLogsWhenFull)
{
    WAVFILE* a = Make(0x90, kLen);
    WAVFILE* b = Make(0xa0, 10);
    ASSERT_EQ(SoundQueue_sdl(a, 1), 1);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(SoundQueue_sdl(b, 1), 1) << i;
    log.Clear();
    EXPECT_EQ(SoundQueue_sdl(b, 1), 0);
    EXPECT_EQ(log.Text(), "SND! Queue full ( tail 0 head 0 )\n");

    // Taking one entry out makes room for exactly one.
    Mix();  // a's pass
    Mix();  // the first b takes over
    EXPECT_EQ(Level(0, 10), 0xa0);
    EXPECT_EQ(SoundQueue_sdl(b, 1), 1);
    log.Clear();
    EXPECT_EQ(SoundQueue_sdl(b, 1), 0);
    EXPECT_EQ(log.Text(), "SND! Queue full ( tail 1 head 1 )\n");
}

TEST_F(MixerTest, StoppingTheQueueChannelSoundEmptiesTheRing)
{
    WAVFILE* a = Make(0x90, kLen);
    WAVFILE* b = Make(0xa0, kLen);
    ASSERT_EQ(SoundQueue_sdl(a, 1), 1);
    ASSERT_EQ(SoundQueue_sdl(b, 1), 1);
    SoundStop_sdl(a, 1);
    Mix();
    EXPECT_EQ(Level(), 0x90);
    Mix();
    EXPECT_EQ(Level(), 0x80);
    EXPECT_EQ(SoundStatus_sdl(b), 0);
    // The flag stays: the next queued sound goes through the ring.
    EXPECT_EQ(SoundQueue_sdl(b, 0), 1);
    Mix();
    EXPECT_EQ(Level(), 0xa0);
}

// Closing a sound that waits in the ring drops its entries; the others keep
// their order. Under ASan a left-over entry would be a use after free.
TEST_F(MixerTest, CloseDropsRingEntriesOfTheSound)
{
    WAVFILE* a = Make(0x90, kLen);
    WAVFILE* b = Tone(0xa0, kLen);  // closed below
    WAVFILE* c = Make(0xb0, kLen);
    ASSERT_EQ(SoundQueue_sdl(a, 0), 1);
    ASSERT_EQ(SoundQueue_sdl(b, 0), 1);
    ASSERT_EQ(SoundQueue_sdl(c, 0), 1);
    ASSERT_EQ(SoundQueue_sdl(b, 0), 1);
    SoundClose_sdl(b);
    std::vector<int> heard;
    for (int i = 0; i < 4; i++) {
        Mix();
        heard.push_back(Level());
    }
    EXPECT_EQ(heard, (std::vector<int>{0x90, 0xb0, 0x80, 0x80}));

    // Closing the sound that plays on a channel clears the channel.
    WAVFILE* d = Tone(0xa0, 100000);
    ASSERT_EQ(SoundAdd_sdl(d, 1), 1);  // the idle queue channel is free again
    Mix();
    SoundClose_sdl(d);
    for (const SoundChannel& ch : sound_mChannel)
        EXPECT_NE(ch.sound, d);
    Mix();
    EXPECT_EQ(Level(), 0x80);
}

TEST_F(MixerTest, SoloChannelIsHeardAloneThenJoinsTheOthers)
{
    WAVFILE* a = Make(0x90, 100000);
    WAVFILE* v = Make(0xa0, 3000);
    ASSERT_EQ(SoundAdd_sdl(a, 0), 1);
    Mix();
    const int32_t aLeft = sound_mChannel[0].remaining;
    ASSERT_EQ(SoundPlay_sdl(v, 1), 2);
    EXPECT_EQ(sound_mSolo, 1);
    Mix();
    EXPECT_EQ(Level(), 0xa0);
    Mix();
    EXPECT_EQ(Level(0, 952), 0xa0);
    EXPECT_EQ(Level(952), 0x80);
    EXPECT_EQ(sound_mChannel[0].remaining, aLeft);  // frozen meanwhile
    Mix();  // the end of the solo pass: solo ends, this buffer stays silent
    EXPECT_EQ(sound_mSolo, -1);
    EXPECT_EQ(Level(), 0x80);
    Mix();  // a goes on; v, looping, restarts among the others
    EXPECT_EQ(Level(), 0xb0);
    EXPECT_EQ(sound_mChannel[0].remaining, aLeft - kLen);
    EXPECT_EQ(SoundStatus_sdl(v), 1);
}

TEST_F(MixerTest, SoloWithoutLoopRepeatsAloneUntilStopped)
{
    WAVFILE* a = Make(0x90, 1000000);
    WAVFILE* v = Make(0xa0, kLen);
    ASSERT_EQ(SoundAdd_sdl(a, 0), 1);
    ASSERT_EQ(SoundPlay_sdl(v, 0), 2);
    for (int i = 0; i < 4; i++) {
        Mix();
        EXPECT_EQ(Level(), 0xa0) << i;
    }
    // The repeating solo channel is not free either.
    EXPECT_EQ(SoundAdd_sdl(v, 0), 3);
    SoundStop_sdl(v, 0);
    EXPECT_EQ(sound_mSolo, -1);
    Mix();
    EXPECT_EQ(Level(), 0x90);
}

TEST_F(MixerTest, SoloStoppedWithModeOneEndsAfterItsPass)
{
    WAVFILE* a = Make(0x90, 1000000);
    WAVFILE* v = Make(0xa0, 3000);
    ASSERT_EQ(SoundAdd_sdl(a, 0), 1);
    ASSERT_EQ(SoundPlay_sdl(v, 0), 2);
    Mix();
    SoundStop_sdl(v, 1);
    Mix();
    EXPECT_EQ(Level(0, 952), 0xa0);
    Mix();
    EXPECT_EQ(sound_mSolo, -1);
    Mix();
    EXPECT_EQ(Level(), 0x90);
    EXPECT_EQ(SoundStatus_sdl(v), 0);
}

// CloseWave on the solo sound (a video's soundtrack released at its end)
// must not leave the solo channel restarting freed samples.
TEST_F(MixerTest, ClosingTheSoloSound)
{
    WAVFILE* v = Tone(0xa0, 100000);
    ASSERT_EQ(SoundPlay_sdl(v, 0), 1);
    Mix();
    SoundClose_sdl(v);
    EXPECT_EQ(sound_mSolo, -1);
    Mix();
    EXPECT_EQ(Level(), 0x80);
}

// Below full volume the volumes apply to what the channels sum to: effects
// and music at `volume`, spoken lines at `speechvolume`, each rounded half
// away from silence, then added and clipped once. At full volume the mix is
// SDL's, clipped channel by channel.
TEST_F(MixerTest, VolumesScaleEffectsAndVoicesApart)
{
    const struct Case {
        int volume, voices;
        std::vector<uint8_t> effects, spoken;  // levels of the sounds playing
        int level;
    } cases[] = {
        {100, 100, {0xc0}, {}, 0xc0},
        {50, 100, {0xc0}, {}, 0xa0},
        {0, 100, {0xc0}, {}, 0x80},
        {25, 100, {0x40}, {}, 0x70},         // -64 at a quarter: -16
        {50, 100, {0x81}, {}, 0x81},         // +0.5 rounds away from silence
        {50, 100, {0x7f}, {}, 0x7f},         // and so does -0.5
        {100, 50, {0xc0}, {0xc0}, 0xe0},     // 64 + 32
        {100, 0, {}, {0xc0}, 0x80},
        {0, 100, {0xc0}, {0x90}, 0x90},
        {40, 60, {0xb0}, {0x70}, 0x80 + 19 - 10},
        // Summed wide, then scaled: half of 100 + 100 is 100, not half of
        // the clipped 127.
        {50, 100, {0xe4, 0xe4}, {}, 0xe4},
        {100, 100, {0xe4, 0xe4}, {}, 0xff},  // full volume clips as SDL does
        {100, 100, {0xe4}, {0xe4}, 0xff},
        {100, 100, {0x10, 0x10}, {0x10}, 0x00},
        // Both at full volume: channel by channel, as SDL mixes (100 + 100
        // clips to 127, then - 100); one below full: summed wide.
        {100, 100, {0xe4, 0xe4}, {0x1c}, 0x80 + 27},
        {100, 99, {0xe4, 0xe4}, {0x1c}, 0x80 + 200 - 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "volume " << c.volume << ", speech " << c.voices << ", level "
                                          << c.level);
        SoundMixerReset();
        SoundSetVolume(c.volume, c.voices);
        for (uint8_t l : c.effects)
            ASSERT_NE(SoundAdd_sdl(Make(l, 100000), 0), 0);
        for (uint8_t l : c.spoken)
            ASSERT_NE(SoundAdd_sdl(Voice(l, 100000), 0), 0);
        Mix();
        EXPECT_EQ(Level(), c.level);
    }
}

// A waveform keeps its shape: every sample's offset from silence is scaled
// by the same factor, in a stream longer than the mixer's buses, and the
// channels advance by the whole stream.
TEST_F(MixerTest, VolumeScalesEverySampleOfALongStream)
{
    WAVFILE* ramp = Make(0x80, 100000);
    for (uint32_t i = 0; i < ramp->size; i++)
        ramp->data[i] = uint8_t(i * 7);
    WAVFILE* line = Voice(0x80, 100000);
    for (uint32_t i = 0; i < line->size; i++)
        line->data[i] = uint8_t(255 - i * 3);
    ASSERT_EQ(SoundAdd_sdl(ramp, 0), 1);
    ASSERT_EQ(SoundAdd_sdl(line, 0), 2);
    SoundSetVolume(30, 70);
    std::vector<uint8_t> big(5000);
    SoundMix_sdl(nullptr, big.data(), int(big.size()));
    auto scaled = [](int v, int p) { return v >= 0 ? (v * p + 50) / 100 : -((-v * p + 50) / 100); };
    int wrong = 0;
    for (uint32_t i = 0; i < big.size(); i++) {
        int want = 128 + scaled(int(uint8_t(i * 7)) - 128, 30) + scaled(int(uint8_t(255 - i * 3)) - 128, 70);
        want = want < 0 ? 0 : want > 255 ? 255 : want;
        wrong += big[i] != want;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(sound_mChannel[0].remaining, 100000 - 5000);
    EXPECT_EQ(sound_mChannel[1].remaining, 100000 - 5000);
}

// The video's soundtrack alone, and a spoken line alone, each at its own volume.
TEST_F(MixerTest, SoloChannelAtItsVolume)
{
    SoundSetVolume(50, 25);
    WAVFILE* v = Make(0xc0, 100000);
    ASSERT_EQ(SoundPlay_sdl(v, 1), 1);
    Mix();
    EXPECT_EQ(Level(), 0xa0);
    SoundStop_sdl(v, 0);
    WAVFILE* line = Voice(0xc0, 100000);
    ASSERT_NE(SoundPlay_sdl(line, 1), 0);
    Mix();
    EXPECT_EQ(Level(), 0x90);
}

TEST_F(MixerTest, VolumesAreClampedAndKeptAcrossAReset)
{
    SoundSetVolume(150, -3);
    EXPECT_EQ(SoundGetVolume(), 100);
    EXPECT_EQ(SoundGetVoiceVolume(), 0);
    SoundSetVolume(42, 7);
    SoundMixerReset();
    EXPECT_EQ(SoundGetVolume(), 42);
    EXPECT_EQ(SoundGetVoiceVolume(), 7);
}

// A driver under the name "sdl" made of the mixer's own operations, with an
// exit that closes it the way a driver does.
int gStarts = 0;
void StandInExit()
{
    sound_mInfo = nullptr;
    sound_ClearOps();
}
constexpr SoundOps kStandInOps = {
    StandInExit,   SoundLoad_sdl,   SoundClose_sdl,   SoundAdd_sdl,      SoundQueue_sdl,   SoundPlay_sdl,
    SoundStop_sdl, SoundStatus_sdl, SoundFadeOut_sdl, SoundFadeOut_sdl, SoundFadeOut_sdl,
};
int StandInInit(int rate, int channels, int format)
{
    ++gStarts;
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(format, 8);
    sound_mInfo = &kStandInOps;
    return 1;
}
const SoundDriver kStandIn = {"sdl", StandInInit};
const SoundDriver* const kStandInDrivers[] = {&kStandIn, nullptr};

TEST_F(MixerTest, SoundInitRefusesOtherDrivers)
{
    const SoundDriver* const* before = sound_mDrivers;
    sound_mDrivers = kStandInDrivers;
    gStarts = 0;
    EXPECT_EQ(SoundInit(22050, 2, 8, "oss", "/dev/dsp"), 0);
    EXPECT_EQ(SoundInit(22050, 2, 8, "SDL", ""), 0);
    EXPECT_EQ(SoundInit(22050, 2, 8, nullptr, nullptr), 0);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(gStarts, 0);
    EXPECT_EQ(AddSound, nullptr);
    EXPECT_EQ(sound_mInfo, nullptr);
    sound_mDrivers = before;
}

// The operations are the driver's while it is open and empty again after
// SoundExit, as sound is then off.
TEST_F(MixerTest, SoundInitFillsTheOperationsAndExitEmptiesThem)
{
    const SoundDriver* const* before = sound_mDrivers;
    sound_mDrivers = kStandInDrivers;
    gStarts = 0;
    ASSERT_EQ(SoundInit(22050, 2, 8, "sdl", ""), 1);
    EXPECT_EQ(gStarts, 1);
    EXPECT_EQ(AddSound, SoundAdd_sdl);
    EXPECT_EQ(QueueSound, SoundQueue_sdl);
    EXPECT_EQ(StopSound, SoundStop_sdl);
    ASSERT_NE(SoundExit, nullptr);
    SoundExit();
    for (bool empty : {SoundExit == nullptr, LoadWave == nullptr, CloseWave == nullptr, AddSound == nullptr,
                       QueueSound == nullptr, PlaySound == nullptr, StopSound == nullptr, SoundStatus == nullptr,
                       SoundPause == nullptr, SoundContinue == nullptr, SoundFadeOut == nullptr})
        EXPECT_TRUE(empty);
    EXPECT_EQ(sound_mInfo, nullptr);
    sound_mDrivers = before;
}

}  // namespace
