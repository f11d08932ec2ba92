#include "pda/gameio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include "data/savegame.h"
#include "engine/log.h"

int alphacmp(const void* a, const void* b)
{
    return std::strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

// Drops name i: the following names move up one place (the line buffers
// stay where they are; text is copied between them).
static void gameio_Drop(TextFile names, int i, int* count)
{
    for (int k = i; k + 1 < *count; k++)
        std::memcpy(names[k], names[k + 1], TEXT_LINE);
    names[*count - 1][0] = 0;
    --*count;
}

int gameio_Collect(TextFile names, TextFile descs)
{
    DIR* dir = opendir("./");
    if (!dir) {
        GLogging(LOG_ERR, "GIO! Error scanning dir '%s'.\n", "./");
        return -1;
    }
    int count = 0;
    while (struct dirent* e = readdir(dir)) {
        if (count >= GAMEIO_MAX_NAMES)
            break;
        if (!std::strstr(e->d_name, ".sav") || std::strcmp(e->d_name, "auto.sav") == 0)
            continue;
        std::snprintf(names[count++], TEXT_LINE, "%s", e->d_name);
    }
    closedir(dir);
    std::qsort(names, size_t(count), sizeof(char*), alphacmp);

    for (int i = 0; i < count;) {
        char path[TEXT_LINE + 2];
        std::snprintf(path, sizeof path, "%s%s", "./", names[i]);
        unsigned char header[SAVE_HEADER] = {};
        FILE* f = std::fopen(path, "rb");
        if (!f) {
            GLogging(LOG_MSG, "GIO! File %s cannot be opened.\n", path);
            gameio_Drop(names, i, &count);
            continue;
        }
        size_t got = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
        (void)got;
        if (std::memcmp(header, "ZSAV", 4) != 0) {
            GLogging(LOG_MSG, "GIO! File %s is not valid.\n", path);
            gameio_Drop(names, i, &count);
            continue;
        }
        std::snprintf(descs[i], TEXT_LINE, "%.*s", SAVE_DESC_MAX, reinterpret_cast<char*>(header) + SAVE_OFS_DESC);
        ++i;
    }
    return count;
}
