// The action verbs of place and dialogue scripts.
#pragma once

#include <span>

// Result: 0 stay, 1 the place changed (or leave the dialogue), -1 error.
int DoAction(const char* verb, const char* argument);

// What a verb's argument names (read by the checker, tarvelkit lint).
enum class ActArg { None, Any, Place, Dialogue, Text, Spoken, Picture, Sound, BackAnim, Video, Say, Choose };

struct ActionVerb {
    const char* name;
    // Null for "choose", which a dialogue runs itself: DoAction knows no such verb.
    int (*run)(const char* argument);
    ActArg arg;
    // What the verb answers: 0 stay, 1 leave (PDA2000 stays unless a game
    // was loaded or started, and any verb may fail with -1).
    int result;
};

// The verbs of place and dialogue scripts, in the order DoAction compares them.
std::span<const ActionVerb> act_Verbs();
// The verb of that name (compared without regard to case), or null.
const ActionVerb* act_FindVerb(const char* name);

// A place script was parsed again: missing resources are reported afresh.
void act_NewVisit();
