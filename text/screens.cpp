// The three text screens (spoken lines, paged listing, scrolling credits)
// and the subtitle that the spoken line keeps on screen through the input wait.
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/log.h"
#include "base/place.h"
#include "data/config.h"
#include "data/input.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "sound/sound.h"
#include "text/font.h"
#include "text/textfile.h"

const char* SubtitleText = nullptr;

// The visible window a spoken line was put up in: the line stays there even
// if the view moves under it (it would leave copies of itself on the page).
static bool text_mPinned = false;
static int text_mPinX = 0, text_mPinY = 0;

// When the open screen next needs a look (see Text_NextDue).
static uint64_t text_mDue = UINT64_MAX;

// The mixer plays 22050 stereo 8-bit frames a second, byte for byte.
static constexpr uint64_t text_mMixerBytesPerSecond = 22050 * 2;
// How often a voice that should have ended is asked about again.
static constexpr uint64_t text_mVoicePollMs = 20;

uint64_t Text_NextDue() { return text_mDue; }

// The spoken line's idle pass: the subtitle drawn over whatever the other
// passes left on the page (the page is then shown without the pointer),
// and its deadline, which hands the wait back to DisplayText.
static int text_IdleRun(uint64_t) { return UpdateText(0) ? INPUT_IDLE_BARE : 0; }

static constexpr InputIdle text_mIdle = {text_IdleRun, Text_NextDue, 1};

namespace {
// Registered while DisplayText runs, after the place's own pass.
struct TextIdle {
    int slot = input_AddIdle(&text_mIdle);
    ~TextIdle() { input_RemoveIdle(slot); }
    TextIdle() = default;
    TextIdle(const TextIdle&) = delete;
    TextIdle& operator=(const TextIdle&) = delete;
};
} // namespace

static void text_RestorePage()
{
    if (sbuffer)
        gfx_DisplayImg(0, 0, sbuffer);
}

static void text_SavePage()
{
    if (sbuffer)
        gfx_SaveImg(sbuffer, 0, 0);
}

static void text_Blit(GfxPage* page)
{
    if (gfx_BlitP)
        gfx_BlitP(page);
}

int DisplayText(TextFile text)
{
    if (Speech == 0 || !text)
        return 1;
    static char out[TEXT_LINE];
    char voice[TEXT_LINE];
    TextIdle idle;
    text_SavePage();
    for (size_t i = 0; text[i]; i++) {
        SubtitleText = nullptr;
        text_mPinned = false;
        if (!text_Markup(text[i], out, voice)) {
            text_mDue = UINT64_MAX;
            GLogging(LOG_ERR, "TXT! %c%c without ending %c.\n", 64, 36, 64);
            return 0;
        }
        // A voice that does not load (or has no free channel, or sound is
        // off) leaves the line to its text.
        WAVFILE* wave = nullptr;
        bool playing = false;
        uint64_t voiceEnd = 0;
        if ((Speech & 2) && voice[0] && LoadWave) {
            wave = LoadWave(voice);
            if (wave)
                wave->voice = 1;  // at the speech volume
            if (wave && AddSound && AddSound(wave, 0) != 0) {
                playing = true;
                voiceEnd = clock_Millis() + uint64_t(wave->size) * 1000 / text_mMixerBytesPerSecond;
            }
        }
        if (Speech == 2 && !playing) {
            if (wave && CloseWave)
                CloseWave(wave);
            continue;
        }
        uint64_t deadline = UINT64_MAX;
        if (Speech & 1) {
            SubtitleText = out;
            gfx_GetVirtualOffset(&text_mPinX, &text_mPinY);
            text_mPinned = true;
            deadline = clock_Millis() + (uint64_t(std::strlen(out)) / 8 + 2) * 1000;
        }
        for (;;) {
            if (mouse_GetB() == 4)
                break;
            uint64_t now = clock_Millis();
            if (playing) {
                if (!SoundStatus || SoundStatus(wave) == 0)
                    break;
                text_mDue = now < voiceEnd ? voiceEnd : now + text_mVoicePollMs;
            } else {
                if (now >= deadline)
                    break;
                text_mDue = deadline;
            }
            CheckInput();
        }
        text_mDue = UINT64_MAX;
        if (wave && CloseWave)
            CloseWave(wave);
        WaitForRelease(mouse_GetB());
        text_RestorePage();
    }
    SubtitleText = nullptr;
    text_mPinned = false;
    text_Blit(gfx_mVPage);
    return 1;
}

int UpdateText(int)
{
    if (!SubtitleText)
        return 0;
    // At the bottom of the visible window: in a scrolled place the screen
    // does not show page row 424 at its bottom.
    int vx = text_mPinX, vy = text_mPinY;
    if (!text_mPinned)
        gfx_GetVirtualOffset(&vx, &vy);
    CenterTextPage(vx + gfx_GetRealXSize() / 2, vy + gfx_GetRealYSize() - 50, SubtitleText, gfx_mVPage);
    return 1;
}

int ListText(TextFile text, int startRow)
{
    if (!text)
        return 1;
    const int h = GetFontHeight() + 2;
    const int ry = gfx_GetRealYSize();
    InputCover cover;
    text_SavePage();
    size_t n = 0;
    while (text[n])
        n++;
    int y = startRow;
    if (n <= 69)
        y = (ry - int(n) * h) / 2;
    // A text taller than the screen would start above the page.
    if (y < 0)
        y = 0;
    // Rows count from the top of the visible window, which in a scrolled
    // place is not the top of the page.
    int vx = 0, vy = 0;
    gfx_GetVirtualOffset(&vx, &vy);
    size_t i = 0;
    for (;;) {
        while (y <= ry - 50 && text[i]) {
            WriteTextPage(vx + 10, vy + y, text[i], gfx_mVPage);
            y += h;
            i++;
        }
        WriteTextPage(vx + 10, vy + y + 20, "[Push any button]", gfx_mVPage);
        text_Blit(gfx_mVPage);
        int held = WaitForButton(4 | 2 | 1);
        WaitForRelease(held);
        text_RestorePage();
        if (!text[i])
            return 1;
        y = 0;
    }
}
