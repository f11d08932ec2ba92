/*
 * Draws the loading picture once, then loops on timed input waits against a fixed deadline, with
 * replay_Banner(1) and replay_Banner(0) marking the start and end of the wait.
 */
#include "engine/banner.h"

#include <cstdint>

#include "base/clock.h"
#include "base/log.h"
#include "data/config.h"
#include "data/input.h"
#include "engine/replay.h"
#include "engine/resource.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"

int game_mBannerMs = 0;

void game_BannerWait()
{
    if (game_mBannerMs <= 0)
        return;
    if (auto* loading = static_cast<GfxImg*>(GetResourceOfType("PIC_LOADING", RES_PICTURE))) {
        gfx_DisplaySprite(-1, -1, loading);
        if (gfx_BlitP)
            gfx_BlitP(gfx_mVPage);
    }
    const uint64_t end = clock_Millis() + uint64_t(game_mBannerMs);
    replay_Banner(1);
    for (;;) {
        const uint64_t now = clock_Millis();
        if (now >= end)
            break;
        // The timeout is only the time still left, so events that do not end the loop cannot
        // stretch it: 300 ms into a 1000 ms banner it is 700.
        const int kind = evt_WaitOne(INPUT_MOUSE | INPUT_KEY, int(end - now));
        if (!EscapeSkip)
            continue;
        if ((kind & INPUT_MOUSE) && mouse_GetB()) {
            // Marked here as well, since this path returns before the call at the end.
            replay_Banner(0);
            WaitForRelease(mouse_GetB());
            GLogging(LOG_MSG, "GFL! Start-up banner skipped.\n");
            return;
        }
        if ((kind & INPUT_KEY) && keyboard_GetKey()) {
            GLogging(LOG_MSG, "GFL! Start-up banner skipped.\n");
            break;
        }
    }
    replay_Banner(0);
}
