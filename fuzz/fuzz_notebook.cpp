// The notebook file: any bytes as "notebook.tmp", counted, every note read,
// a note added and the first note rewritten. Adding keeps every byte that
// was there; nothing read ever leaves its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"
#include "data/notestore.h"
#include "fuzz/fuzz_support.h"

// One scratch directory serves all runs, and each run overwrites the notebook in it. Notes are
// read by index first, then one is appended, and last the kept text of note 0 is saved back over
// it. Any broken expectation aborts.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_MakeDir("notebook");
    InitGLog("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_Write(NOTEBOOK_FILE, data, size);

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
        // Note 0 stays allocated because it is saved again below; the others are freed at once.
        if (i == 0)
            first = t;
        else
            FreeTextFile(t);
    }
    // Index count is one past the last note and must give null.
    if (NoteBook_GetEntry(count, nullptr, nullptr))
        std::abort();

    std::string before = fuzz_ReadAll(NOTEBOOK_FILE);
    TextFile add = AllocTextFile(2);
    std::snprintf(add[0], TEXT_LINE, "added");
    if (NoteBook_SaveEntry(-1, add) != 1)
        std::abort();
    std::string after = fuzz_ReadAll(NOTEBOOK_FILE);
    // A file that got shorter fails too, as compare then sees fewer bytes than before holds.
    if (after.compare(0, before.size(), before) != 0)
        std::abort();
    // A lower bound only: after a count of 3, 4 or more passes.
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
