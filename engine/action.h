// The action verbs of place and dialogue scripts.
#pragma once

// Result: 0 stay, 1 the place changed (or leave the dialogue), -1 error.
int DoAction(const char* verb, const char* argument);

// A place script was parsed again: missing resources are reported afresh.
void act_NewVisit();
