// One audio callback with all eight channels playing: the buffer the SDL
// driver asks for at 22050 Hz stereo 8-bit (2048 bytes), mixed with the
// plain kernel, as the mixer tests drive it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/mixer.h"
#include "sound/sound.h"
#include "sound/wav.h"

namespace {

constexpr int kLen = 2048;

// A looping sound of varied levels, long enough to span many callbacks.
WAVFILE* Tone(int seed, uint32_t size)
{
    WAVFILE* w = AllocSOUND();
    w->channels = 2;
    w->sampleRate = 22050;
    w->bitsPerSample = 8;
    w->size = size;
    w->data = static_cast<uint8_t*>(std::malloc(size));
    for (uint32_t i = 0; i < size; ++i)
        w->data[i] = uint8_t(0x80 + int((i * (seed + 3)) % 41) - 20);
    return w;
}

void BM_MixCallback8Channels(benchmark::State& state)
{
    SoundMixerReset();
    sound_mMix = SoundMixPlain;
    std::vector<WAVFILE*> sounds;
    for (int i = 0; i < SOUND_CHANNELS; ++i) {
        sounds.push_back(Tone(i, 65536 + 1024 * uint32_t(i)));
        SoundAdd_sdl(sounds.back(), 1);
    }
    int playing = 0;
    for (const SoundChannel& c : sound_mChannel)
        playing += c.sound != nullptr;
    if (playing != SOUND_CHANNELS) {
        state.SkipWithError("not all eight channels play");
        return;
    }
    std::vector<uint8_t> buf(kLen);
    for (auto _ : state) {
        SoundMix_sdl(nullptr, buf.data(), kLen);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLen);
    SoundMixerReset();
    for (WAVFILE* w : sounds)
        WaveClose(w);
}
BENCHMARK(BM_MixCallback8Channels);

}  // namespace

BENCHMARK_MAIN();
