// Yes/no questions asked from outside the PDA's own screens (before the
// window's close button quits, before a quick load replaces the game).
#include <cstring>

#include "base/log.h"
#include "base/place.h"
#include "data/input.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "pda/pda.h"
#include "text/textfile.h"

namespace {

// A copy of the saved background: the PDA saves the page into it while it is
// open, and the place must find its own background there again.
struct SavedBackground {
    GfxImg* copy = nullptr;
    SavedBackground()
    {
        if (!sbuffer || !sbuffer->pixels)
            return;
        copy = gfx_AllocNewImg(sbuffer->width, sbuffer->height);
        if (copy)
            std::memcpy(copy->pixels, sbuffer->pixels, size_t(sbuffer->width) * sbuffer->height * sizeof(B16));
    }
    ~SavedBackground()
    {
        if (!copy)
            return;
        if (sbuffer && sbuffer->width == copy->width && sbuffer->height == copy->height)
            std::memcpy(sbuffer->pixels, copy->pixels, size_t(copy->width) * copy->height * sizeof(B16));
        gfx_FreeImg(copy);
    }
    SavedBackground(const SavedBackground&) = delete;
    SavedBackground& operator=(const SavedBackground&) = delete;
};

} // namespace

int PDA_Ask(const char* title, const char* question)
{
    // A spoken line's subtitle would be drawn over the question.
    const char* subtitle = SubtitleText;
    SubtitleText = nullptr;
    int answer = 0;
    if (PDA_IsOpen()) {
        // Over the PDA's own screen, which keeps its exclusivity.
        const int32_t exclusive = PDA_mExclusive;
        answer = MessageWin(title, "%s", question) == -1;
        PDA_mExclusive = exclusive;
        PDA_mRedraw = 1;
    } else {
        SavedBackground keep;
        if (!keep.copy && sbuffer)
            GLogging(LOG_ERR, "PDA! No memory to keep the screen; '%s' answered No.\n", question);
        else {
            PDA_Init();
            answer = MessageWin(title, "%s", question) == -1;
            PDA_Exit();
        }
    }
    // The click that answered goes no further.
    WaitForRelease(4 | 2 | 1);
    SubtitleText = subtitle;
    if (gfx_BlitP && gfx_mVPage)
        gfx_BlitP(gfx_mVPage);
    input_Invalidate();
    return answer;
}
