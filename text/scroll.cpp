// Scrolling text: lines rise from below the screen and leave at the top,
// like credits, one pixel a frame at a steady frame rate.
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/log.h"
#include "data/input.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "text/font.h"
#include "text/textfile.h"

// CenterTextPage into a page of any size.
static void text_CenterOutlined(int x, int y, const char* line, GfxPage* page, int pitch, int clipW, int clipH)
{
    x -= GetStringWidth(line, -1) / 2;
    y -= 6;
    font_Draw(x, y + 1, 1, line, page, pitch, clipW, clipH);
    font_Draw(x, y - 1, 1, line, page, pitch, clipW, clipH);
    font_Draw(x + 1, y, 1, line, page, pitch, clipW, clipH);
    font_Draw(x - 1, y, 1, line, page, pitch, clipW, clipH);
    font_Draw(x, y, 65535, line, page, pitch, clipW, clipH);
}

int ScrollText(TextFile text)
{
    const int X = gfx_GetXSize(), Y = gfx_GetYSize();
    const int RX = gfx_GetRealXSize(), RY = gfx_GetRealYSize();
    // A font without rows still has to move on, or the loop never ends.
    const int H = GetFontHeight() > 0 ? GetFontHeight() : 1;
    if (!gfx_mVPage || X <= 0 || Y <= 0) {
        GLogging(LOG_ERR, "TXT! No page to scroll text on.\n");
        return 0;
    }
    const int workRows = Y + 4 * H;
    B16* work = static_cast<B16*>(std::malloc(size_t(X) * workRows * sizeof(B16)));
    if (!work) {
        GLogging(LOG_MSG, "TXT! Cannot allocate memory for overlapping virtual page!\n");
        return 0;
    }
    B16* back = static_cast<B16*>(std::malloc(size_t(X) * Y * sizeof(B16)));
    if (!back) {
        std::free(work);
        GLogging(LOG_MSG, "TXT! Cannot allocate memory for background virtual page!\n");
        return 0;
    }
    std::memcpy(back, gfx_mVPage, size_t(X) * Y * sizeof(B16));
    InputCover cover;
    B16* shown = work + size_t(2 * H) * X;
    // The lines rise through the visible window, which in a scrolled place
    // is not the top left of the page.
    int vx = 0, vy = 0;
    gfx_GetVirtualOffset(&vx, &vy);

    static const char* const noLines[] = {nullptr};
    char* const* lines = text ? text : const_cast<char* const*>(noLines);
    size_t f = 0;
    int b = RY, d = H;
    // One pixel a frame at a steady rate, sleeping between frames.
    const uint64_t start = clock_Millis();
    for (uint64_t frame = 1;; frame++) {
        std::memcpy(shown, back, size_t(X) * Y * sizeof(B16));
        bool pressed = false;
        for (size_t k = 0; lines[f + k] && b + int(k) * H <= RY + 2 * H; k++) {
            int yShown = b + int(k) * H + d - 2 * H;
            text_CenterOutlined(vx + RX / 2, vy + yShown + 2 * H, lines[f + k], work, X, X, workRows);
            if (mouse_Update)
                mouse_Update();
            if (mouse_GetB() != 0)
                pressed = true;
        }
        if (gfx_BlitP)
            gfx_BlitP(shown);
        const bool atTop = b <= -H;
        const bool linesLeft = lines[f] != nullptr;
        if (b > -H) {
            b--;
        } else if (--d == 0) {
            d = H;
            if (lines[f])
                f++;
        }
        if (pressed || (atTop && !linesLeft))
            break;
        clock_SleepUntil(start + frame * 1000 / TEXT_SCROLL_FPS);
    }
    std::free(back);
    std::free(work);
    return 1;
}
