// The display's start and end: the configured back end brought up, its
// operations copied into the graphics, mouse and keyboard pointers, and the
// pointer's timer procedure registered.
#include "gui/display.h"

#include <cstring>

#include "base/log.h"
#include "gui/mouse.h"
#include "gui/timer.h"

const GuiBackend* const* gui_mBackends = nullptr;
int (*gui_mWindowScale)() = nullptr;

static int gfx_mMouseTimerSlot = -1;

// A null name or an unset list ends the search at once, and GUI_Init then reports the display as
// unsupported.
static const GuiBackend* gfx_FindBackend(const char* name)
{
    for (const GuiBackend* const* b = gui_mBackends; name && b && *b; ++b)
        if (std::strcmp((*b)->name, name) == 0)
            return *b;
    return nullptr;
}

int GUI_Init(const char* display, const char* argument, int scale)
{
    const GuiBackend* backend = gfx_FindBackend(display);
    if (!backend) {
        GLogging(LOG_ERR, "GUI! Unsupported GUI: %s\n", display ? display : "");
        return 0;
    }
    // The start has to succeed before the copies below, because they read gfx_mInfo, mouse_mInfo
    // and keyboard_mInfo, which it fills.
    if (!backend->init(argument ? argument : "", scale))
        return 0;
    gfx_mVPage = gfx_mInfo->vPage;
    gfx_BlitP = gfx_mInfo->blit;
    GUI_PollEvent = gfx_mInfo->pollEvent;
    mouse_Update = mouse_mInfo->update;
    mouse_WaitForUpdate = mouse_mInfo->waitForUpdate;
    keyboard_Update = keyboard_mInfo->update;
    gfx_mMouseTimerSlot = OS_TimerAdd(mouse_timer_proc);
    return 1;
}

void GUI_Exit()
{
    OS_TimerRemove(gfx_mMouseTimerSlot);
    gfx_mMouseTimerSlot = -1;
    // The tests let the shutdown run when no back end has filled the records, and a record may
    // leave its exit operation null.
    if (keyboard_mInfo && keyboard_mInfo->exit)
        keyboard_mInfo->exit();
    if (mouse_mInfo && mouse_mInfo->exit)
        mouse_mInfo->exit();
    if (gfx_mInfo && gfx_mInfo->exit)
        gfx_mInfo->exit();
    // With the page and blit pointers null, gfx_Clip rejects further drawing and
    // mouse_UpdatePointer shows nothing.
    gfx_mVPage = nullptr;
    gfx_BlitP = nullptr;
    GUI_PollEvent = nullptr;
    mouse_Update = nullptr;
    mouse_WaitForUpdate = nullptr;
    keyboard_Update = nullptr;
}
