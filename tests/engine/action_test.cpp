#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/mailstore.h"
#include "engine/action.h"
#include "engine/itemlist.h"
#include "engine/resource.h"
#include "gui/event.h"
#include "sound/sound.h"
#include "support/core_engine.h"
#include "video/aaf.h"

using namespace core_test;

namespace {

class Actions : public Engine {};

TEST_F(Actions, VerbsAreComparedWithoutCase)
{
    std::strcpy(CurrentPlace, "a.plc");
    EXPECT_EQ(DoAction("SWITCH_PLACE", "b.plc"), 1);
    EXPECT_STREQ(CurrentPlace, "b.plc");
    EXPECT_EQ(DoAction("Switch_Place", "c.plc"), 1);
    EXPECT_STREQ(CurrentPlace, "c.plc");
    EXPECT_STREQ(PreviousPlace, "b.plc");
}

TEST_F(Actions, TwoReturnsComeBackToTheStart)
{
    std::strcpy(CurrentPlace, "b.plc");
    std::strcpy(PreviousPlace, "a.plc");
    EXPECT_EQ(DoAction("return_place", ""), 1);
    EXPECT_STREQ(CurrentPlace, "a.plc");
    EXPECT_EQ(DoAction("return_place", "ignored"), 1);
    EXPECT_STREQ(CurrentPlace, "b.plc");
    EXPECT_STREQ(PreviousPlace, "a.plc");
}

// A mail file as "mail_file" delivers it: loaded (long lines arrive in
// pieces), first line the header. Each line reaches "sysmail.tmp" byte for
// byte; only a last line without a line end gets one, so that the next
// mail's header starts its own line.
TEST_F(Actions, MailFileStoresItsLinesByteForByte)
{
    const std::string q300(300, 'q'), q255(255, 'q'), q254(254, 'q');
    struct {
        const char* name;
        std::string file;
        std::string stored;  // after "[MBENTRY] "
    } cases[] = {
        {"300-character line", "a|s\n" + q300 + "\nend\n", "a|s\n" + q300 + "\nend\n"},
        {"255-character line", "a|s\n" + q255 + "\n", "a|s\n" + q255 + "\n"},
        {"254-character line", "a|s\n" + q254 + "\n", "a|s\n" + q254 + "\n"},
        {"300-character header", "a|" + q300 + "\nbody\n", "a|" + q300 + "\nbody\n"},
        {"blank lines kept", "a|s\n\n\nx\n\n", "a|s\n\n\nx\n\n"},
        {"CR LF kept", "a|s\r\nx\r\n", "a|s\r\nx\r\n"},
        {"last line without line end", "a|s\nlast", "a|s\nlast\n"},
        {"long last line without line end", "a|s\n" + q300, "a|s\n" + q300 + "\n"},
        {"header alone without line end", "a|s", "a|s\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove("sysmail.tmp");
        WriteFile("mail.txt", c.file);
        for (int k = 0; k < 2; k++)
            EXPECT_EQ(DoAction("mail_file", "mail.txt"), 0);
        EXPECT_EQ(ReadFile("sysmail.tmp"), "[MBENTRY] " + c.stored + "[MBENTRY] " + c.stored);
        int n = 0;
        TextFile list = MailBox_GetSysList(&n);
        EXPECT_EQ(n, 2);
        FreeTextFile(list);
    }
}

// The table the checker reads is the one DoAction runs: every name is found
// in any case, and the verbs the table says leave do leave.
TEST_F(Actions, TheVerbTableIsTheOneDoActionRuns)
{
    ASSERT_GE(act_Verbs().size(), 22u);
    for (const ActionVerb& v : act_Verbs()) {
        SCOPED_TRACE(v.name);
        std::string upper = v.name;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(act_FindVerb(v.name), &v);
        EXPECT_EQ(act_FindVerb(upper.c_str()), &v);
        // What the checker is told a verb answers is what it answers, unless
        // it fails (here: nothing it names exists). The PDA would wait for
        // the player; it stays unless a game was loaded or started.
        if (!v.run || std::strcmp(v.name, "PDA2000") == 0)
            continue;
        std::strcpy(CurrentPlace, "a.plc");
        std::strcpy(PreviousPlace, "b.plc");
        const int r = DoAction(v.name, "missing.plc");
        EXPECT_TRUE(r == v.result || r == -1) << "answered " << r;
    }
    EXPECT_EQ(act_FindVerb("no_such_verb"), nullptr);
    EXPECT_EQ(act_FindVerb(nullptr), nullptr);
    // Only a dialogue chooses: the table knows the verb, DoAction does not.
    const ActionVerb* choose = act_FindVerb("choose");
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(choose->run, nullptr);
    EXPECT_EQ(choose->arg, ActArg::Choose);
    EXPECT_EQ(act_FindVerb("switch_place")->arg, ActArg::Place);
    EXPECT_EQ(act_FindVerb("display_tga")->arg, ActArg::Picture);
}

TEST_F(Actions, ResultsOfTheSimpleVerbs)
{
    struct Case {
        const char* verb;
        const char* arg;
        int result;
    } cases[] = {
        {"", "", 0},
        {"no_such_verb", "x", 0},
        {"choose", "a=b", 0},  // only a dialogue chooses
        {"exit_dialogue", "", 1},
        {"EXIT_DIALOGUE", "", 1},
        {"display_textfile", "missing.txt", -1},
        {"list_textfile", "missing.txt", -1},
        {"scroll_textfile", "missing.txt", -1},
        {"mail_file", "missing.txt", -1},
        {"note_file", "missing.txt", -1},
        {"play_sound", "nothing", 0},  // sound is off: skipped
        {"loop_sound", "nothing", 0},
        {"wait_sound", "nothing", 0},
        {"play_anim", "x.aaf", 0},     // animations off
        {"play_back", "nothing", 0},
        {"start_dialogue", "missing.dlg", 0},
        {"say", "Hello", 0},           // speech off: shown as nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        EXPECT_EQ(DoAction(c.verb, c.arg), c.result);
    }
    WriteFile("t.txt", "one line\n");
    EXPECT_EQ(DoAction("display_textfile", "t.txt"), 0);
    EXPECT_EQ(DoAction("note_file", "t.txt"), 0);
}

TEST_F(Actions, MissingResourcesAreLoggedAndSkipped)
{
    act_NewVisit();
    LogCapture log;
    EXPECT_EQ(DoAction("display_tga", "PIC_NOPE"), 0);
    EXPECT_TRUE(log.Has("display_tga: no resource 'PIC_NOPE'"));
    SoundFX = 1;
    EXPECT_EQ(DoAction("play_sound", "SND_NOPE"), 0);
    EXPECT_TRUE(log.Has("play_sound: no resource 'SND_NOPE'"));
    EnableBackAnims = 1;
    EXPECT_EQ(DoAction("loop_back", "ANIM_NOPE"), 0);
    EXPECT_TRUE(log.Has("loop_back: no resource 'ANIM_NOPE'"));
}

TEST_F(Actions, AMissingResourceIsReportedOncePerVisit)
{
    // A place-entry descriptor whose picture is missing keeps its condition
    // and fires on every poll; the log gets one line, not one per firing.
    act_NewVisit();
    LogCapture log;
    for (int i = 0; i < 50; ++i)
        DoAction("display_tga", "PIC_GONE");
    EXPECT_EQ(log.Count("display_tga: no resource 'PIC_GONE'"), 1);
    act_NewVisit();
    DoAction("display_tga", "PIC_GONE");
    EXPECT_EQ(log.Count("display_tga: no resource 'PIC_GONE'"), 2);
}

static GfxImg* Solid(int w, int h, B16 v)
{
    GfxImg* img = gfx_AllocNewImg(w, h);
    for (int i = 0; i < w * h; ++i)
        img->pixels[i] = v;
    return img;
}

TEST_F(Actions, DisplayTgaShowsTheBackgroundSavesItAndDrawsTheItemsOverIt)
{
    ResourceType(RES_ITEMS, ItemFreeResource);
    ResourceLevel(1);
    AddResource("BG", Solid(800, 600, 0x1234), RES_PICTURE);
    AddResource("SMALL", Solid(100, 100, 0x4321), RES_PICTURE);
    static Item item;
    std::memset(&item, 0, sizeof item);
    std::strcpy(item.name, "box");
    item.heldVar = 700;
    item.stateVar = 701;
    item.fileCount = 2;
    item.x1 = 50, item.y1 = 60, item.x2 = 60, item.y2 = 70;
    item.pictures[1] = Solid(10, 10, 0x5555);
    auto** list = static_cast<Item**>(std::calloc(ITEM_MAX, sizeof(Item*)));
    list[0] = &item;
    item.owner = list;
    AddResource("items", list, RES_ITEMS);
    FlowData[701] = 1;

    gui_test::Blits() = 0;
    EXPECT_EQ(DoAction("fade_tga", "BG"), 0);
    EXPECT_EQ(info.scrollXSize, 800);
    EXPECT_EQ(info.scrollYSize, 600);
    EXPECT_EQ(FlowData[0xfffb], 1);
    EXPECT_EQ(At(700, 500), 0x1234);
    EXPECT_EQ(At(55, 65), 0x5555);                      // the item over the picture
    EXPECT_EQ(sbuffer->pixels[65 * GFX_PAGE_W + 55], 0x1234);  // the saved background has none
    EXPECT_GE(gui_test::Blits(), 1);

    // A later picture of the same place keeps the scroll area.
    EXPECT_EQ(DoAction("display_tga", "SMALL"), 0);
    EXPECT_EQ(info.scrollXSize, 800);
    EXPECT_EQ(At(20, 20), 0x4321);
    FreeResourceLevel(1);
}

static int gSoundsAdded = 0;
static int CountAdd(WAVFILE*, int)
{
    ++gSoundsAdded;
    return 1;
}

// A script may give any name to any kind of resource: a verb meets only the
// kind it works on, and the items of a place only an item list.
TEST_F(Actions, ResourcesOfAnotherKindAreLoggedAndSkipped)
{
    ResourceLevel(1);
    AddResource("PIC", Solid(10, 10, 0x7777), RES_PICTURE);
    AddResource("SND", std::calloc(1, 64), RES_SOUND);
    AddResource("items", Solid(640, 480, 0x1111), RES_PICTURE);
    auto* savedAdd = AddSound;
    AddSound = CountAdd;
    gSoundsAdded = 0;
    SoundFX = 1;
    EnableBackAnims = 1;
    LogCapture log;
    struct Case {
        const char* verb;
        const char* arg;
    } cases[] = {{"play_sound", "PIC"}, {"loop_sound", "PIC"}, {"loop_back", "SND"}, {"display_tga", "SND"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        EXPECT_EQ(DoAction(c.verb, c.arg), 0);
        EXPECT_TRUE(log.Has(std::string(c.verb) + ": resource '" + c.arg + "' is of another kind; skipped."));
    }
    EXPECT_EQ(gSoundsAdded, 0);

    // The background is shown; the picture called "items" is no item list.
    EXPECT_EQ(DoAction("display_tga", "PIC"), 0);
    EXPECT_EQ(At(5, 5), 0x7777);
    EXPECT_EQ(At(20, 20), 0);
    EXPECT_EQ(DoAction("play_sound", "SND"), 0);
    EXPECT_EQ(gSoundsAdded, 1);
    AddSound = savedAdd;
    FreeResourceLevel(1);
}

TEST_F(Actions, VideosSwitchedOnAfterStartUpGetTheirFrameBuffer)
{
    VideoExit();  // start-up ran with videos off
    Animations = 1;
    LogCapture log;
    EXPECT_EQ(DoAction("play_anim", "missing.aaf"), 0);
    EXPECT_EQ(aaf_BufferSize(), size_t(320 * 200 * 3 / 2));
    EXPECT_FALSE(log.Has("Video output is not initialised"));
    VideoExit();
    Animations = 0;
}

// "wait_sound" reads no input while the sound plays, but a quit request
// still reaches the one quit handler.
namespace waiting {
int quits = 0;
int playing = 1;
int Status(WAVFILE*) { return playing; }
void Quit()
{
    ++quits;
    playing = 0;  // the handler of the game never returns; this one ends the sound
}
} // namespace waiting

TEST_F(Actions, WaitSoundServesAQuitRequest)
{
    SoundFX = 1;
    ResourceType(RES_SOUND, nullptr);
    AddResource("SND", std::calloc(1, sizeof(WAVFILE)), RES_SOUND);
    ASSERT_NE(GetResourceOfType("SND", RES_SOUND), nullptr);
    waiting::quits = 0;
    waiting::playing = 1;
    SoundStatus = waiting::Status;
    gui_mQuitHandler = waiting::Quit;
    gui_RequestQuit();
    EXPECT_EQ(DoAction("wait_sound", "SND"), 0);
    EXPECT_EQ(waiting::quits, 1);
    EXPECT_EQ(gui_mQuitRequested, 0);
    gui_mQuitHandler = nullptr;
    SoundStatus = nullptr;
    SoundFX = 0;
}

} // namespace
