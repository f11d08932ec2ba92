// WAV loader on arbitrary bytes: the input becomes a file that WaveLoad
// reads, checks and converts to the stream's layout.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/log.h"
#include "sound/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_wav_" + std::to_string(getpid()) + ".wav";
    static bool once = [] {
        InitGLog("");
        wav_mMaxBytes = 8u << 20;  // keeps every run fast; the limit itself is exercised
        return true;
    }();
    (void)once;

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    if (WAVFILE* w = WaveLoad(path.c_str())) {
        // Touch every byte the record claims to hold.
        unsigned sum = 0;
        for (uint32_t i = 0; i < w->size; i++)
            sum += w->data[i];
        asm volatile("" : : "r"(sum));  // keep the reads
        // A loaded sound is always in the stream's layout.
        if (w->channels != wav_mTarget.channels || w->sampleRate != wav_mTarget.rate ||
            w->bitsPerSample != wav_mTarget.bits)
            __builtin_trap();
        WaveClose(w);
    }
    std::remove(path.c_str());
    return 0;
}
