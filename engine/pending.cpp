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
