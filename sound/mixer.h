// The eight-channel mixer: channels, solo mode, the queue ring and the
// operations behind the sound function pointers. Plain code: the SDL driver
// only opens the stream, installs the kernels below and forwards its audio
// callback to SoundMix_sdl; tests call SoundMix_sdl on their own buffers.
#pragma once

#include <array>
#include <cstdint>

#include "sound/sound.h"

constexpr int SOUND_CHANNELS = 8;
constexpr int SOUND_QUEUESIZE = 8;

// SoundChannel::flags
constexpr int32_t SOUND_CHAN_QUEUE = 1;     // the queue channel; stays set until the driver closes
constexpr int32_t SOUND_CHAN_STOPPING = 2;  // stopped to end after this pass: no solo restart

struct SoundChannel {
    const uint8_t* position;  // next sample byte to mix
    int32_t remaining;        // bytes still to mix in this pass; 0: free or at the end of a pass
    WAVFILE* sound;           // kept after the sound ends (until it is closed)
    int32_t loop;             // nonzero: start again at the end of each pass
    int32_t flags;
};

// Shared with the audio thread; the main thread changes them only between
// sound_mLock() and sound_mUnlock().
extern std::array<SoundChannel, SOUND_CHANNELS> sound_mChannel;
extern std::array<SoundChannel, SOUND_QUEUESIZE> sound_mQueue;  // sound and loop used
extern int sound_mQueueTail;  // next entry to write
extern int sound_mQueueHead;  // next entry to take
extern int sound_mQueueFull;  // set by every enqueue, cleared by every dequeue
extern int sound_mSolo;       // channel heard alone, or -1

// Adds len sample bytes of src into dst (unsigned 8-bit, clipped).
using SoundMixKernel = void (*)(uint8_t* dst, const uint8_t* src, uint32_t len);
extern SoundMixKernel sound_mMix;  // SoundMixPlain until the driver installs its own
extern void (*sound_mLock)();      // no-ops until the driver opens the stream
extern void (*sound_mUnlock)();

// Saturating unsigned 8-bit mix at full volume, as SDL mixes AUDIO_U8.
void SoundMixPlain(uint8_t* dst, const uint8_t* src, uint32_t len);
// Empties every channel and the queue; normal mixing. Not for use while the
// audio callback can run.
void SoundMixerReset();

// The audio callback: fills stream with silence and mixes the channels into
// it. At full volume without spoken lines the channels are added one by
// one with the kernel; otherwise effects and music, and spoken lines, are
// summed on two wide buses, scaled by their volumes and clipped once.
// Allocates nothing, logs nothing, reads no file.
void SoundMix_sdl(void* user, uint8_t* stream, int len);

WAVFILE* SoundLoad_sdl(const char* path);
void SoundClose_sdl(WAVFILE* sound);
int SoundAdd_sdl(WAVFILE* sound, int loop);
int SoundQueue_sdl(WAVFILE* sound, int loop);
int SoundPlay_sdl(WAVFILE* sound, int loop);
void SoundStop_sdl(WAVFILE* sound, int mode);
int SoundStatus_sdl(WAVFILE* sound);
void SoundFadeOut_sdl();

// The driver's operation table, in the order SoundInit copies it.
struct SoundOps {
    void (*exit)();
    WAVFILE* (*load)(const char* path);
    void (*close)(WAVFILE* sound);
    int (*add)(WAVFILE* sound, int loop);
    int (*queue)(WAVFILE* sound, int loop);
    int (*play)(WAVFILE* sound, int loop);
    void (*stop)(WAVFILE* sound, int mode);
    int (*status)(WAVFILE* sound);
    void (*pause)();
    void (*resume)();
    void (*fadeOut)();
};

// The open driver's table; null while no driver is open.
extern const SoundOps* sound_mInfo;
// Empties the sound operations of sound.h: the driver's exit calls it, as
// sound is off from then on.
void sound_ClearOps();
