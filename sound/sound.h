// Sounds and the sound driver's function pointers.
#pragma once

#include <cstdint>
#include <cstdio>

// A loaded sound. Once loaded, the format fields and `size` describe the
// samples in `data`, which are already in the output stream's layout
// (converted on load); `dataOffset` tells where the samples began in the file.
// A sound is identified by its address: channels and the queue refer to it.
struct WAVFILE {
    FILE* file;
    uint32_t fmtSize;
    uint16_t format;
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t byteRate;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint32_t size;
    uint32_t dataOffset;
    uint8_t* data;
    int32_t voice;  // nonzero: a spoken line, mixed at the voice volume
};

// Filled by SoundInit; empty (null) while sound is off, so also again after
// SoundExit.
extern void (*SoundExit)();
extern WAVFILE* (*LoadWave)(const char* path);
extern void (*CloseWave)(WAVFILE* sound);
extern int (*AddSound)(WAVFILE* sound, int loop);
extern int (*QueueSound)(WAVFILE* sound, int loop);
extern int (*PlaySound)(WAVFILE* sound, int loop);
extern void (*StopSound)(WAVFILE* sound, int mode);
extern int (*SoundStatus)(WAVFILE* sound);
extern void (*SoundPause)();
extern void (*SoundContinue)();
extern void (*SoundFadeOut)();

// A sound driver: the name the setting "SoundDriver" gives it, and its
// start, which opens the output stream and sets the mixer's operation
// table (sound/mixer.h).
struct SoundDriver {
    const char* name;
    int (*init)(int rate, int channels, int format);
};
// The drivers the program offers, ended by a null pointer; none until the
// program sets them (the SDL driver, sound/sdl, is the one there is).
extern const SoundDriver* const* sound_mDrivers;

// Starts the driver named driver (compared exactly) and fills the sound
// operations from its table; 0 without a log line when there is no such
// driver, 0 after the driver's log line when it fails. The device has no
// meaning for the SDL driver.
int SoundInit(int rate, int channels, int format, const char* driver, const char* device);

// Loudness in percent (0 to 100, clamped) of effects and music, and of
// spoken lines (sounds whose `voice` is set): the mixer applies them at
// its last stage. Any time, with or without a driver; 100 and 100 at start.
void SoundSetVolume(int effects, int voices);
int SoundGetVolume();
int SoundGetVoiceVolume();
