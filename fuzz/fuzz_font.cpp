// Font files from a game directory: load, select and draw every character.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/log.h"
#include "text/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Refusals log; keep them out of the working directory.
    static const bool quiet = (InitGLog(""), true);
    (void)quiet;
    static std::vector<B16> page(size_t(GFX_PAGE_W) * GFX_PAGE_H);
    FreeFonts();
    if (font_LoadMemory(data, size, "fuzz.fnt")) {
        char text[97];
        for (int c = 32; c < 128; c++)
            text[c - 32] = char(c);
        text[96] = 0;
        for (int i = 0; i < nFonts; i++) {
            CurFontInfo = aFontInfo[i];
            GetStringWidth(text, -1);
            WriteTextPage(-3, -3, text, page.data());
            CenterTextPage(512, 700, text, page.data());
        }
    }
    FreeFonts();
    return 0;
}
