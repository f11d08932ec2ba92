// Placeholders for features that have not landed yet; each is deleted when
// its module provides the real function.
#include "engine/action.h"
#include "engine/log.h"

