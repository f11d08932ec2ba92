// Placeholders for features that have not landed yet; each is deleted when
// its module provides the real function.
#include "engine/action.h"
#include "engine/log.h"
#include "pda/pda.h"

int PDA2000(const char* request)
{
    GLogging(LOG_MSG, "PDA! PDA2000 not available ( %s ).\n", request ? request : "");
    return 0;
}

int NewGame()
{
    GLogging(LOG_MSG, "GIO! NewGame not available.\n");
    return 0;
}

int MailBox_SysMail(TextFile, const char*)
{
    GLogging(LOG_MSG, "PDA! MailBox_SysMail not available.\n");
    return 0;
}

int NoteBook_SaveEntry(int, TextFile)
{
    GLogging(LOG_MSG, "NBK! NoteBook_SaveEntry not available.\n");
    return 0;
}
