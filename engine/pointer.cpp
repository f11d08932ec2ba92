// The mouse pointer pictures that start-up loads and hands to the mouse
// layer, kept as level-0 picture resources.
#include "engine/pointer.h"

#include "base/log.h"
#include "data/keymap.h"
#include "engine/resource.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "video/picture.h"

struct PointerFile {
    int slot;
    const char* file;
    const char* name;
};
static constexpr PointerFile input_mPointers[] = {
    {0, "gamedata/misc/mousepointer/mouse.jpg", "MOUSEP_UP"},
    {1, "gamedata/misc/mousepointer/mousep.jpg", "MOUSEP_L"},
    {3, "gamedata/misc/mousepointer/mouseq.jpg", "MOUSEP_R"},
    {4, "gamedata/misc/mousepointer/mousesl.jpg", "MOUSEP_SL"},
    {5, "gamedata/misc/mousepointer/mousesr.jpg", "MOUSEP_SR"},
    {6, "gamedata/misc/mousepointer/mousesu.jpg", "MOUSEP_SU"},
    {7, "gamedata/misc/mousepointer/mousesd.jpg", "MOUSEP_SD"},
};

int InitInput()
{
    if (!ReadKeyMap()) {
        GLogging(LOG_ERR, "INP! Error reading keymap.\n");
        return 0;
    }
    // The save-under image must cover every pointer, not just the last one.
    int w = 0, h = 0;
    for (const PointerFile& p : input_mPointers) {
        GfxImg* img = LoadJPEG(p.file);
        if (!img) {
            GLogging(LOG_ERR, "INP! Error loading %s.\n", p.file);
            return 0;
        }
        AddResource(p.name, img, RES_PICTURE);
        // The mouse layer keeps the picture: hand it what the registry keeps
        // and hold that entry, so that no script's picture of the same name
        // frees it under the pointer.
        if (auto* kept = static_cast<GfxImg*>(GetResourceOfType(p.name, RES_PICTURE)))
            img = kept;
        ResourceHold(p.name);
        mouse_SetPointer(p.slot, img);
        if (img->width > w)
            w = img->width;
        if (img->height > h)
            h = img->height;
    }
    GfxImg* save = gfx_AllocNewImg(w, h);
    if (!save) {
        GLogging(LOG_ERR, "INP! Error creating backsave image.\n");
        return 0;
    }
    AddResource("PBACKSAVE", save, RES_PICTURE);
    if (auto* kept = static_cast<GfxImg*>(GetResourceOfType("PBACKSAVE", RES_PICTURE)))
        save = kept;
    ResourceHold("PBACKSAVE");
    mouse_SetPointer(8, save);
    return 1;
}

int CloseInput() { return 1; }
