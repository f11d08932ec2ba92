#include "pda/gameio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include "base/log.h"
#include "base/safefile.h"
#include "data/savegame.h"
#include "pda/pda.h"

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
        // A name the screen would refuse to load is not offered at all.
        if (!save_ValidName(e->d_name))
            continue;
        std::snprintf(names[count++], TEXT_LINE, "%s", e->d_name);
    }
    closedir(dir);
    std::qsort(names, size_t(count), sizeof(char*), alphacmp);

    for (int i = 0; i < count;) {
        char path[TEXT_LINE + 2];
        std::snprintf(path, sizeof path, "%s%s", "./", names[i]);
        unsigned char header[SAVE_HEADER] = {};
        // Only plain files: a FIFO named like a save would hold the screen.
        FILE* f = safe_OpenRead(path, "GIO!");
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

// ---- The screen ------------------------------------------------------------

namespace {

// The four working lists of the screen; what a widget has taken over is
// freed with its group and dropped from here.
struct GameIoLists {
    TextFile names = nullptr;
    TextFile descs = nullptr;
    TextFile file = nullptr;
    TextFile desc = nullptr;
    ~GameIoLists()
    {
        FreeTextFile(names);
        FreeTextFile(descs);
        FreeTextFile(file);
        FreeTextFile(desc);
    }
};

// A modal message over the screen; the screen is modal again afterwards
// (closing the message window ends every exclusivity).
void gameio_Message(int group, const char* format, const char* arg)
{
    MessageWin("Error", format, arg);
    PDA_ExclusiveGroup(group);
}

} // namespace

int Screen_GameIO(int save)
{
    GameIoLists l;
    l.names = AllocTextFile(GAMEIO_MAX_NAMES);
    l.descs = AllocTextFile(GAMEIO_MAX_NAMES);
    l.file = AllocTextFile(1);
    l.desc = AllocTextFile(1);
    if (!l.names || !l.descs || !l.file || !l.desc)
        return 0;
    int count = gameio_Collect(l.names, l.descs);
    if (count < 0)
        return 0;
    int g = PDA_FindGroup();
    if (g == 0) {
        GLogging(LOG_ERR, "GIO! No free widget group; %s screen not opened.\n", save ? "save" : "load");
        return 0;
    }
    TextFile file = l.file, desc = l.desc;
    AddListBox(g, 0, 5, 5, 220, 225, count, l.names);
    AddLabel(g, 5, 5, 245, "Filename:    ", 0);
    if (AddInput(g, 1, 100, 240, 300, 255, 1, 1, file))
        l.file = nullptr;
    AddLabel(g, 5, 5, 265, "Description: ", 0);
    if (AddInput(g, 2, 100, 260, 300, 275, 1, save ? 1 : 0, desc))
        l.desc = nullptr;
    AddTextButton(g, 3, 250, 85, "Cancel");
    AddTextButton(g, 4, 250, 125, "OK");
    PDA_ExclusiveGroup(g);

    for (;;) {
        int e;
        if (!PDA_NextDialogEvent(g, &e)) {
            PDA_RemoveGroup(g);
            return 0;
        }
        switch (PDA_EventNumber(e)) {
        case 0: {
            int row = PDA_EventIndex(e);
            if (row < count) {
                std::memcpy(file[0], l.names[row], TEXT_LINE);
                std::memcpy(desc[0], l.descs[row], TEXT_LINE);
                PDA_Draw(0);
            }
            break;
        }
        case 3:
            PDA_RemoveGroup(g);
            return 0;
        case 4: {
            // Only a plain name in the game directory: nothing outside it is
            // written or read.
            if (!save_ValidName(file[0])) {
                GLogging(LOG_MSG, "GIO! '%s' is not a valid file name.\n", file[0]);
                gameio_Message(g, "Not a valid file name: %s", file[0]);
                break;
            }
            char path[TEXT_LINE + 8];
            std::snprintf(path, sizeof path, "%s%s", "./", file[0]);
            if (save) {
                char description[SAVE_DESC_MAX + 1];
                std::snprintf(description, sizeof description, "%s", desc[0]);
                if (!SaveGame(path, description))
                    gameio_Message(g, "The game could not be saved: %s", file[0]);
            } else if (!LoadGame(path)) {
                gameio_Message(g, "The game could not be loaded: %s", file[0]);
            }
            PDA_RemoveGroup(g);
            return -1;
        }
        default:
            break;
        }
    }
}
