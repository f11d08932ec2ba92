// Builders for WAV files and a scratch directory for the sound tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "sound/wav.h"
#include "support/core_support.h"

struct WavSpec {
    const char* riff = "RIFF";
    const char* wave = "WAVE";
    const char* fmt = "fmt ";
    const char* data = "data";
    uint32_t fmtSize = 16;
    uint16_t format = 1;
    uint16_t channels = 2;
    uint32_t rate = 22050;
    uint16_t bits = 8;
    int64_t byteRate = -1;    // -1: rate * align
    int32_t align = -1;       // -1: channels * bits / 8
    int64_t dataSize = -1;    // -1: the real number of sample bytes
    size_t listBefore = 0;    // bytes of a LIST chunk between "fmt " and "data"
    bool extension = false;   // two extension-size bytes after the 16 format bytes
};

inline void PutLe(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        s.push_back(char((v >> (8 * i)) & 0xff));
}

inline std::string MakeWav(const WavSpec& w, const std::string& samples)
{
    const uint32_t align = w.align >= 0 ? uint32_t(w.align) : uint32_t(w.channels) * (w.bits / 8);
    const uint32_t byteRate = w.byteRate >= 0 ? uint32_t(w.byteRate) : w.rate * align;
    std::string body;
    body += w.wave;
    body += w.fmt;
    PutLe(body, w.fmtSize, 4);
    PutLe(body, w.format, 2);
    PutLe(body, w.channels, 2);
    PutLe(body, w.rate, 4);
    PutLe(body, byteRate, 4);
    PutLe(body, align, 2);
    PutLe(body, w.bits, 2);
    if (w.extension)
        PutLe(body, 0, 2);
    if (w.listBefore) {
        body += "LIST";
        PutLe(body, uint32_t(w.listBefore), 4);
        body += std::string(w.listBefore, 'x');
    }
    body += w.data;
    PutLe(body, w.dataSize >= 0 ? uint32_t(w.dataSize) : uint32_t(samples.size()), 4);
    body += samples;
    std::string file = w.riff;
    PutLe(file, uint32_t(body.size()), 4);
    return file + body;
}

inline std::string S16(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        PutLe(s, uint32_t(uint16_t(int16_t(v))), 2);
    return s;
}

// A fresh directory under /tmp, removed with its files at the end.
struct ScratchDir {
    std::string path;
    std::vector<std::string> files;
    ScratchDir()
    {
        char tmpl[] = "/tmp/tarvel_snd_XXXXXX";
        const char* p = mkdtemp(tmpl);
        path = p ? p : "/tmp";
    }
    ~ScratchDir()
    {
        for (const auto& f : files)
            std::remove(f.c_str());
        std::remove(path.c_str());
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string full = path + "/" + name;
        if (FILE* f = std::fopen(full.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        files.push_back(full);
        return full;
    }
};

// What reaches the log during a sound test, which logs into sound_test.log.
struct SoundLog : core_test::LogCapture {
    SoundLog() { InitGLog("sound_test.log"); }
};

// The loader's settings as start-up leaves them (output layout, no
// converter, the size limit), a scratch directory and the log.
struct WavTest : ::testing::Test {
    ScratchDir dir;
    SoundLog log;
    void SetUp() override
    {
        wav_mTarget = {22050, 2, 8};
        wav_mConvert = nullptr;
        wav_mMaxBytes = 256u << 20;
        GErr = -1;
    }
    void TearDown() override
    {
        wav_mConvert = nullptr;
        wav_mMaxBytes = 256u << 20;
    }
};
