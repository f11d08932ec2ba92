// The notebook file: any bytes as "notebook.tmp", counted, every note read,
// a note added and the first note rewritten. Adding keeps every byte that
// was there; nothing read ever leaves its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/log.h"
#include "pda/notebook.h"

static std::string ReadAll(const char* name)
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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char dir[] = "/tmp/tarvel_fuzz_notebook_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        std::abort();
    InitGLog("/dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(NOTEBOOK_FILE, "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    int count = NoteBook_GetNum();
    TextFile first = nullptr;
    for (int i = 0; i < count && i < 16; i++) {
        char title[NOTEBOOK_TITLE];
        int lines = -1;
        TextFile t = NoteBook_GetEntry(i, title, &lines);
        if (!t || lines < 0 || lines > NOTEBOOK_MAX_LINES || std::strlen(title) >= size_t(NOTEBOOK_TITLE))
            std::abort();
        for (int k = 0; k < lines; k++)
            if (std::strlen(t[k]) >= size_t(TEXT_LINE))
                std::abort();
        if (i == 0)
            first = t;
        else
            FreeTextFile(t);
    }
    if (NoteBook_GetEntry(count, nullptr, nullptr))
        std::abort();

    std::string before = ReadAll(NOTEBOOK_FILE);
    TextFile add = AllocTextFile(2);
    std::snprintf(add[0], TEXT_LINE, "added");
    if (NoteBook_SaveEntry(-1, add) != 1)
        std::abort();
    std::string after = ReadAll(NOTEBOOK_FILE);
    if (after.compare(0, before.size(), before) != 0)
        std::abort();
    if (NoteBook_GetNum() < count + 1)
        std::abort();
    if (first) {
        if (NoteBook_SaveEntry(0, first) != 1)
            std::abort();
        FreeTextFile(first);
    }
    FreeTextFile(add);
    return 0;
}
