// Stand-ins for the load and save screen, the mailbox and the notebook until
// those screens land: each shows its name and goes back when the player
// clicks one of the PDA's main buttons (or presses Escape). Delete this file
// when the real screens are in.
#include "engine/log.h"
#include "pda/pda.h"

namespace {

int standin_Screen(const char* label)
{
    int g = PDA_FindGroup();
    if (g == 0)
        return 0;
    AddLabel(g, 0, 160, 140, label, 1);
    for (;;) {
        int e = PDA_GetEvent();
        if (e == PDA_EVENT_ESCAPE) {
            PDA_RemoveGroup(g);
            return PDA_CloseEvent();
        }
        if (PDA_IsMainEvent(e)) {
            PDA_RemoveGroup(g);
            return e;
        }
    }
}

} // namespace

int Screen_GameIO(int save)
{
    // Reached without main buttons too ("load_game"): any click goes back.
    int g = PDA_FindGroup();
    if (g == 0)
        return 0;
    AddLabel(g, 0, 160, 140, save ? "Save" : "Load", 1);
    for (;;) {
        int e = PDA_GetEvent();
        if (e == PDA_EVENT_ESCAPE || ((e & 0xFFFF0000) != PDA_EVENT_KEY && e != PDA_EVENT_TICK))
            break;
    }
    PDA_RemoveGroup(g);
    return 0;
}

int MailBox() { return standin_Screen("Mailbox"); }

int NoteBook() { return standin_Screen("Notebook"); }
