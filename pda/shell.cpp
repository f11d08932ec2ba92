// The PDA as the game sees it: the five main buttons over the PDA picture,
// dispatching between the screens, and the game control screen.
#include <cstring>

#include "base/flowdata.h"
#include "base/log.h"
#include "data/config.h"
#include "data/savegame.h"
#include "pda/gameio.h"
#include "pda/mailbox.h"
#include "pda/notebook.h"
#include "pda/pda.h"
#include "video/picture.h"

int32_t PDA_mMainGroup = -1;

namespace {

constexpr int CLOSE_BUTTON = 4;

void shell_Outcome(int value) { FlowData[FLOW_PDA] = int16_t(value); }

// The mask can only be read with the PDA picture's width as its row pitch:
// it must have that width and cover the picture's height.
bool shell_MaskUsable(const GfxImg* mask)
{
    return mask && mask->pixels && PDA_mBack && mask->width == PDA_mBack->width &&
           mask->height >= PDA_mBack->height;
}

void shell_AddMainButtons(int group, GfxImg* mask)
{
    if (shell_MaskUsable(mask)) {
        for (int i = 0; i < 5; i++)
            AddMaskButton(group, i, mask->pixels, PDA_MASK_COLOUR[i]);
        return;
    }
    if (!mask)
        GLogging(LOG_ERR, "PDA! No mask picture '%s'; using the button rectangles.\n", PDA_MASK_FILE);
    else if (!PDA_mBack)
        GLogging(LOG_ERR, "PDA! No PDA picture '%s'; using the button rectangles.\n", PDA_BACK_FILE);
    else
        GLogging(LOG_ERR, "PDA! Mask picture %ix%i does not match the PDA picture %ix%i; using the button rectangles.\n",
                 mask->width, mask->height, PDA_mBack->width, PDA_mBack->height);
    // Rectangles are given on the picture; the widgets take them relative
    // to the origin, which lies at (160, 75) on the picture.
    for (int i = 0; i < 5; i++) {
        const PdaRect& r = PDA_BUTTON_RECT[i];
        AddButton(group, i, r.x1 - 160, r.y1 - 75, r.x2 - 160, r.y2 - 75);
    }
}

} // namespace

int PDA_IsMainEvent(int e)
{
    return PDA_mMainGroup > 0 && e > 0 && PDA_EventGroup(e) == PDA_mMainGroup ? 1 : 0;
}

int PDA_CloseEvent()
{
    if (PDA_mMainGroup <= 0)
        return -1;
    return int((uint32_t(CLOSE_BUTTON) << 16) | (uint32_t(PDA_mMainGroup) << 8));
}

int PDA_NextEvent(int g, int* e)
{
    for (;;) {
        int got = PDA_GetEvent();
        if (got == PDA_EVENT_ESCAPE) {
            *e = PDA_CloseEvent();
            return 0;
        }
        if (PDA_IsMainEvent(got)) {
            *e = got;
            return 0;
        }
        if (got > 0 && PDA_EventGroup(got) == g) {
            *e = got;
            return 1;
        }
    }
}

int PDA_NextDialogEvent(int g, int* e)
{
    for (;;) {
        *e = PDA_GetEvent();
        if (*e == PDA_EVENT_ESCAPE)
            return 0;
        if (*e > 0 && PDA_EventGroup(*e) == g)
            return 1;
    }
}

int PDA2000(const char* request)
{
    GfxImg* mask = LoadJPEG(PDA_MASK_FILE);
    PDA_Init();
    PDA_mMainGroup = -1;
    if (request && std::strcmp(request, "load_game") == 0) {
        GameControl(1);
    } else {
        PDA_mMainGroup = PDA_FindGroup();
        if (PDA_mMainGroup == 0) {
            // Cannot happen with an empty table; the PDA closes at once.
            GLogging(LOG_ERR, "PDA! No free widget group; PDA closed.\n");
            shell_Outcome(2);
        } else {
            shell_AddMainButtons(PDA_mMainGroup, mask);
            for (;;) {
                int e = PDA_GetEvent();
                if (e == PDA_EVENT_ESCAPE)
                    e = PDA_CloseEvent();
                // Only the main buttons count here (a key event of character
                // 255 reads as -1 and must not close the PDA).
                if (!PDA_IsMainEvent(e))
                    continue;
                // A screen's result is dispatched at once when it is another
                // main-button event.
                while (PDA_IsMainEvent(e)) {
                    switch (PDA_EventNumber(e)) {
                    case 0:
                        e = ItemList();
                        break;
                    case 1:
                        e = NoteBook();
                        break;
                    case 2:
                        e = MailBox();
                        break;
                    case 3:
                        e = GameControl(0);
                        break;
                    case CLOSE_BUTTON:
                        shell_Outcome(2);
                        e = -1;
                        break;
                    default:
                        e = 0;
                        break;
                    }
                }
                if (e == -1)
                    break;
            }
            PDA_RemoveGroup(PDA_mMainGroup);
        }
        PDA_mMainGroup = -1;
    }
    gfx_FreeImg(mask);
    PDA_Exit();
    return 0;
}

int GameControl(int loadOnly)
{
    if (loadOnly) {
        Screen_GameIO(0);
        shell_Outcome(3);
        return -1;
    }
    int g = PDA_FindGroup();
    if (g == 0) {
        GLogging(LOG_ERR, "PDA! No free widget group; game control not opened.\n");
        return 0;
    }
    static const struct {
        int x;
        const char* picture;
        const char* caption;
    } icons[] = {
        {10, "gamedata/misc/pda/pda.icon_new.jpg", "New"},
        {70, "gamedata/misc/pda/pda.icon_load.jpg", "Load"},
        {130, "gamedata/misc/pda/pda.icon_save.jpg", "Save"},
        {190, "gamedata/misc/pda/pda.icon_config.jpg", "Config"},
        {250, "gamedata/misc/pda/pda.icon_exit.jpg", "Exit"},
    };
    for (int i = 0; i < 5; i++) {
        GfxImg* image = LoadJPEG(icons[i].picture);
        // An icon that could not be made does not take its image over.
        if (!AddIcon(g, i, icons[i].x, 25, image, icons[i].caption))
            gfx_FreeImg(image);
    }
    for (;;) {
        int e;
        if (!PDA_NextEvent(g, &e)) {
            PDA_RemoveGroup(g);
            return e;
        }
        switch (PDA_EventNumber(e)) {
        case 0:
            if (MessageWin("New Game", "Really start new game ?") == -1) {
                NewGame();
                e = -1;
            } else {
                e = 0;
            }
            shell_Outcome(4);
            break;
        case 1:
            e = Screen_GameIO(0);
            shell_Outcome(3);
            break;
        case 2:
            Screen_GameIO(1);
            e = 0;
            break;
        case 3:
            Screen_Settings();
            e = 0;
            break;
        case 4:
            // A stray click must not end the game.
            if (ConfirmQuit) {
                const bool yes = MessageWin(PDA_QUIT_TITLE, "%s", PDA_QUIT_QUESTION) == -1;
                GLogging(LOG_MSG, "PDA! Exit: quit %s.\n", yes ? "confirmed" : "refused");
                if (!yes) {
                    e = 0;
                    break;
                }
            }
            shell_Outcome(1);
            e = -1;
            break;
        default:
            e = 0;
            break;
        }
        if (e == -1) {
            PDA_RemoveGroup(g);
            return -1;
        }
    }
}

int Screen_NewGame()
{
    if (MessageWin("New Game", "Really start new game ?") == -1) {
        NewGame();
        return -1;
    }
    return 0;
}
