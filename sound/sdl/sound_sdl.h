// The SDL audio driver: opens the output stream and forwards its callback to
// the mixer (sound/mixer.h). The only sound file that includes SDL.
#pragma once

#include <cstdint>

#include "sound/sound.h"
#include "sound/wav.h"

// The SDL driver as the program offers it, under the name "sdl".
extern const SoundDriver sdl_mSoundDriver;

int SoundInit_sdl(int rate, int channels, int format);
void SoundExit_sdl();
void SoundPause_sdl();
void SoundContinue_sdl();

// SDL's converter in the loader's converter shape (installed as wav_mConvert
// while the stream is open; callable on its own).
bool SoundConvert_sdl(const WaveLayout& from, const uint8_t* src, uint32_t bytes, const WaveLayout& to,
                      uint8_t** out, uint32_t* outBytes);
