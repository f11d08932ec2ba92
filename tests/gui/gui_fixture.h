// A display without a window: a page, a display record and a mouse record,
// so the graphics and input code can be driven directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "gui/nulldisplay.h"
#include "support/core_support.h"

namespace gui_test {

// Counts blits and keeps a copy of the page as it was when shown.
inline int& Blits()
{
    static int n = 0;
    return n;
}
inline std::vector<B16>& Shown()
{
    static std::vector<B16> v;
    return v;
}
inline void RecordingBlit(GfxPage* page)
{
    ++Blits();
    Shown().assign(page, page + GFX_PAGE_W * GFX_PAGE_H);
}

class Headless : public ::testing::Test, public NullDisplay {
protected:
    core_test::LogCapture log;
    void SetUp() override
    {
        Open(RecordingBlit);
        ASSERT_NE(page, nullptr);
        Blits() = 0;
        Shown().clear();
        keyboard_ClearBuffer();
        keyboard_ClearKeymapK(keyboard_mKeymap);
    }
    void TearDown() override { Close(); }

    B16 At(int x, int y) const { return page[y * GFX_PAGE_W + x]; }
    void Set(int x, int y, B16 v) { page[y * GFX_PAGE_W + x] = v; }
};

}  // namespace gui_test
