// The action verbs of place and dialogue scripts.
#pragma once

#include "text/textfile.h"

// Result: 0 stay, 1 the place changed (or leave the dialogue), -1 error.
int DoAction(const char* verb, const char* argument);

// A place script was parsed again: missing resources are reported afresh.
void act_NewVisit();

// Saved games, mailbox and notebook, as the verbs call them.
int NewGame();
// body: the lines after the heading (null-terminated); header: the heading.
int MailBox_SysMail(TextFile body, const char* header);
// n = -1 adds a new note.
int NoteBook_SaveEntry(int n, TextFile lines);
