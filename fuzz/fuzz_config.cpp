// The configuration file: any bytes as "thetarvel.rc", loaded, rewritten
// and loaded again; a rewrite of a rewritten file changes nothing. Then the
// settings screen opens on the loaded values (a setting at the end of the
// int's range must not overflow its list position) and is closed with a
// button the input chooses, "Save" rewriting the file from the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "base/clock.h"
#include "base/log.h"
#include "data/config.h"
#include "fuzz/fuzz_support.h"
#include "gui/event.h"
#include "gui/nulldisplay.h"
#include "pda/pda.h"
#include "tests/text/font_fixture.h"
#include "text/font.h"

namespace {

// Clicks for the screen; once they run out, "Cancel" and the message
// window's first button in turn, so that every run ends.
std::deque<InputEvent> fuzz_mEvents;
int fuzz_mFallback = 0;

void Click(int x, int y)
{
    for (int type : {EVT_MOTION_ABS, EVT_BUTTONDOWN, EVT_BUTTONUP}) {
        InputEvent ev{};
        ev.type = type;
        ev.x = x;
        ev.y = y;
        ev.button = 4;
        fuzz_mEvents.push_back(ev);
    }
}

constexpr int OX = 160, OY = 75;  // the PDA's origin on the page

int Poll(InputEvent* ev)
{
    if (fuzz_mEvents.empty()) {
        if (++fuzz_mFallback > 64)
            std::abort();  // the screen does not end
        if (fuzz_mFallback % 2)
            Click(OX + 100 + 10, OY + 195 + 5);  // "Cancel"
        else
            Click(OX + 70 + 10, OY + 175 + 5);  // a message window's "Yes"
    }
    *ev = fuzz_mEvents.front();
    fuzz_mEvents.pop_front();
    return 1;
}

int Wait(InputEvent* ev, int) { return Poll(ev); }

EventSource fuzz_mSource = {Poll, Wait};
NullDisplay fuzz_mDisplay;

void fuzz_SetUpScreen()
{
    clock_UseVirtual(0);
    InitGLog("");
    fuzz_mDisplay.Open();
    FixtureFont f{"PDA", 8, {}};
    for (int c = 32; c < 127; c++)
        f.glyphs.push_back({c, 6, std::vector<uint8_t>(8, uint8_t(c == ' ' ? 0 : 0xFC))});
    std::vector<uint8_t> b = fixture_BuildZfon({f});
    if (!font_LoadMemory(b.data(), b.size(), "pda") || !SetFont("PDA"))
        std::abort();
    evt_mSource = &fuzz_mSource;
    PDA_mOriginX = OX;
    PDA_mOriginY = OY;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_InDir back;  // runs inside the fuzzer's own directory
    if (fuzz_EnterScratch("config"))
        fuzz_SetUpScreen();
    fuzz_Write("thetarvel.rc", data, size);

    ConfigDefaults();
    if (!LoadConfig())
        std::abort();
    if (std::strlen(KeymapFile) >= sizeof KeymapFile || std::strlen(TarvelDir) >= sizeof TarvelDir)
        std::abort();
    if (Scale < 0 || Scale > 4 || Videomode < 1 || Videomode > 4 || Speech < 0 || Speech > 3)
        std::abort();
    if (!SaveConfig())
        std::abort();
    std::string once = fuzz_ReadAll("thetarvel.rc");
    ConfigDefaults();
    LoadConfig();
    if (!SaveConfig())
        std::abort();
    // Lines with zero bytes are cut by the line functions; skip the check.
    if (!std::memchr(data, 0, size) && fuzz_ReadAll("thetarvel.rc") != once)
        std::abort();

    // The screen on the values of the original file; the last byte picks
    // a combo box choice and the button that closes it.
    fuzz_Write("thetarvel.rc", data, size);
    ConfigDefaults();
    LoadConfig();
    const uint8_t pick = size ? data[size - 1] : 0;
    fuzz_mEvents.clear();
    fuzz_mFallback = 0;
    const int box = pick % 5, option = (pick >> 3) % 4;
    Click(OX + 132, OY + 45 + 20 * box + 2);
    Click(OX + 132, OY + 45 + 20 * box + 5 + 12 * option + 3);
    static constexpr int buttons[4] = {30, 100, 170, 240};  // Load, Cancel, OK, Save
    Click(OX + buttons[(pick >> 5) % 4] + 10, OY + 195 + 5);
    Screen_Settings();
    for (int g = 0; g < PDA_MAX_GROUPS; g++)
        PDA_RemoveGroup(g);
    PDA_mExclusive = -1;
    return 0;
}
