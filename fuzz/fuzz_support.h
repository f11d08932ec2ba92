// Shared by the fuzz targets: a scratch directory of the fuzzer's own (so no
// outside file is ever opened or left behind), whole-file reads and writes,
// and the split of a frame decoder's input.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline char fuzz_mDir[64];

inline void fuzz_EnterDir()
{
    if (chdir(fuzz_mDir) != 0)
        std::abort();
}

// Makes "/tmp/tarvel_fuzz_<tag>_XXXXXX", enters it and removes it at exit.
inline void fuzz_MakeDir(const char* tag)
{
    char dir[64];
    std::snprintf(dir, sizeof dir, "/tmp/tarvel_fuzz_%s_XXXXXX", tag);
    if (!mkdtemp(dir))
        std::abort();
    std::snprintf(fuzz_mDir, sizeof fuzz_mDir, "%s", dir);
    fuzz_EnterDir();
    std::atexit([] { std::filesystem::remove_all(fuzz_mDir); });
}

// Enters the fuzzer's scratch directory, making it on the first call; true
// then, so that the caller sets it up once.
inline bool fuzz_EnterScratch(const char* tag)
{
    if (fuzz_mDir[0]) {
        fuzz_EnterDir();
        return false;
    }
    fuzz_MakeDir(tag);
    return true;
}

// Returns to the directory it was made in when it goes out of scope, so a
// run inside the scratch directory never moves the fuzzer itself.
struct fuzz_InDir {
    int back = -1;
    fuzz_InDir() : back(open(".", O_RDONLY | O_DIRECTORY)) {}
    fuzz_InDir(const fuzz_InDir&) = delete;
    fuzz_InDir& operator=(const fuzz_InDir&) = delete;
    ~fuzz_InDir()
    {
        if (back >= 0) {
            if (fchdir(back) != 0)
                std::abort();
            close(back);
        }
    }
};

// The whole file; empty when it cannot be opened.
inline std::string fuzz_ReadAll(const char* name)
{
    std::string s;
    FILE* f = std::fopen(name, "rb");
    if (!f)
        return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

// Writes the whole file; the scratch directory is the fuzzer's own, so a
// failure is a broken set-up and aborts.
inline void fuzz_Write(const char* name, const void* data, size_t size)
{
    FILE* f = std::fopen(name, "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// A frame decoder's input: a colour-depth bit, a size below maxW x maxH, a
// placement, and an exact copy of the codes so that reading one byte past
// the frame is caught. Needs at least 8 bytes.
struct fuzz_Frame {
    bool wide;
    int w, h, x, y;
    std::vector<uint8_t> codes;
};

inline fuzz_Frame fuzz_SplitFrame(const uint8_t* data, size_t size, int maxW, int maxH)
{
    return fuzz_Frame{(data[0] & 1) != 0,
                      (data[1] | data[2] << 8) % maxW,
                      data[3] % maxH,
                      int(int8_t(data[4])) * 8,
                      int(int8_t(data[5])) * 6,
                      std::vector<uint8_t>(data + 6, data + size)};
}
