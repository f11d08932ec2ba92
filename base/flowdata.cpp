/*
 * Storage for the flow variables, zeroed at start; any uint16_t indexes it.
 */
#include "base/flowdata.h"

int16_t FlowData[65536] = {};
