// SDL audio driver: opens the stream, installs SDL's mix kernel, lock and
// converter into the mixer and the loader, and forwards the callback.
#include "sound/sdl/sound_sdl.h"

#include <SDL.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "base/log.h"
#include "sound/mixer.h"

static SDL_AudioDeviceID sound_mDevice = 0;

namespace {
// While the audio device is looked for, the audio libraries below SDL
// (ALSA, PulseAudio, JACK) write their own complaints to standard error
// when there is none: a terminal full of them for one missing device. The
// reason SDL gives is logged instead, and start-up says it in one line.
struct QuietStderr {
    int saved = -1;
    QuietStderr()
    {
        std::fflush(stderr);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0)
            return;
        saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
        if (saved >= 0)
            dup2(null, 2);
        close(null);
    }
    ~QuietStderr()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};
} // namespace

static void Lock_sdl()
{
    SDL_LockAudioDevice(sound_mDevice);
}

static void Unlock_sdl()
{
    SDL_UnlockAudioDevice(sound_mDevice);
}

static void Unlocked() {}

static void Mix_sdl(uint8_t* dst, const uint8_t* src, uint32_t len)
{
    SDL_MixAudioFormat(dst, src, AUDIO_U8, len, SDL_MIX_MAXVOLUME);
}

static void Callback_sdl(void* user, Uint8* stream, int len)
{
    SoundMix_sdl(user, stream, len);
}

static SDL_AudioFormat FormatOf(uint16_t bits)
{
    return bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
}

bool SoundConvert_sdl(const WaveLayout& from, const uint8_t* src, uint32_t bytes, const WaveLayout& to,
                      uint8_t** out, uint32_t* outBytes)
{
    *out = nullptr;
    *outBytes = 0;
    auto usable = [](const WaveLayout& l) {
        return (l.bits == 8 || l.bits == 16) && l.channels >= 1 && l.channels <= 8 && l.rate > 0 &&
               l.rate <= uint32_t(INT_MAX);
    };
    if (!usable(from) || !usable(to))
        return false;
    SDL_AudioCVT cvt;
    const int r = SDL_BuildAudioCVT(&cvt, FormatOf(from.bits), Uint8(from.channels), int(from.rate),
                                    FormatOf(to.bits), Uint8(to.channels), int(to.rate));
    if (r < 0)
        return false;
    const uint32_t frame = uint32_t(from.channels) * (from.bits / 8);
    bytes -= bytes % frame;
    const uint64_t room = uint64_t(bytes) * uint64_t(cvt.len_mult > 0 ? cvt.len_mult : 1);
    if (room > uint64_t(INT_MAX) || room > 2 * uint64_t(wav_mMaxBytes) + 4096)
        return false;  // the caller falls back to the plain converter
    auto* buf = static_cast<uint8_t*>(std::malloc(room ? room : 1));
    if (!buf)
        return false;
    std::memcpy(buf, src, bytes);
    cvt.buf = buf;
    cvt.len = int(bytes);
    if (r > 0 && SDL_ConvertAudio(&cvt) < 0) {
        std::free(buf);
        return false;
    }
    const uint32_t n = r > 0 ? uint32_t(cvt.len_cvt) : bytes;
    if (n > 0 && n < room) {
        if (auto* shrunk = static_cast<uint8_t*>(std::realloc(buf, n)))
            buf = shrunk;
    }
    *out = buf;
    *outBytes = n;
    return true;
}

void SoundExit_sdl()
{
    if (sound_mDevice) {
        SDL_CloseAudioDevice(sound_mDevice);  // waits for a running callback
        sound_mDevice = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    sound_mLock = Unlocked;
    sound_mUnlock = Unlocked;
    sound_mMix = SoundMixPlain;
    wav_mConvert = nullptr;
    SoundMixerReset();
    sound_mInfo = nullptr;
    sound_ClearOps();
}

void SoundPause_sdl()
{
    if (sound_mDevice)
        SDL_PauseAudioDevice(sound_mDevice, 1);
}

void SoundContinue_sdl()
{
    if (sound_mDevice)
        SDL_PauseAudioDevice(sound_mDevice, 0);
}

const SoundDriver sdl_mSoundDriver = {"sdl", SoundInit_sdl};

static constexpr SoundOps sound_mOpsSdl = {
    SoundExit_sdl, SoundLoad_sdl,   SoundClose_sdl,  SoundAdd_sdl,      SoundQueue_sdl,   SoundPlay_sdl,
    SoundStop_sdl, SoundStatus_sdl, SoundPause_sdl, SoundContinue_sdl, SoundFadeOut_sdl,
};

int SoundInit_sdl(int rate, int channels, int format)
{
    if (sound_mDevice) {  // already open: keep the running stream
        sound_mInfo = &sound_mOpsSdl;
        return 1;
    }
    // The mixer adds unsigned 8-bit bytes; any other stream layout would be
    // mixed as noise.
    if (format != AUDIO_U8 || rate <= 0 || channels < 1 || channels > 8) {
        GLogging(LOG_MSG, "SND! SDL: Cannot open audio: %s\n",
                 "unsupported stream format (8-bit unsigned, 1 to 8 channels only)");
        return 0;
    }
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        GLogging(LOG_MSG, "SND! SDL: Cannot open audio: %s\n", SDL_GetError());
        return 0;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_U8;
    want.channels = Uint8(channels);
    want.samples = 1024;
    want.callback = Callback_sdl;
    want.userdata = nullptr;
    SDL_AudioSpec got;
    SDL_zero(got);
    // allowed_changes 0: SDL converts to the device, the callback always sees `want`.
    sound_mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (sound_mDevice == 0) {
        GLogging(LOG_MSG, "SND! SDL: Cannot open audio: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    // The device is still paused: the callback cannot run yet.
    SoundMixerReset();
    sound_mMix = Mix_sdl;
    sound_mLock = Lock_sdl;
    sound_mUnlock = Unlock_sdl;
    wav_mTarget = {uint32_t(rate), uint16_t(channels), 8};
    wav_mConvert = SoundConvert_sdl;
    sound_mInfo = &sound_mOpsSdl;

    SDL_PauseAudioDevice(sound_mDevice, 0);
    GLogging(LOG_MSG, "SND! SDL driver initialized.\n");
    return 1;
}
