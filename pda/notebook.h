// The PDA's notebook screens: the page that shows one note, and the editor.
// The notes themselves are data/notestore's.
#pragma once

// The notebook screen; returns the event of a PDA main button.
int NoteBook();
// One page; -1 asks NoteBook to show the notebook again.
int NoteBookEntry(int* current, int count);
// The editor: 1 saved, 0 cancelled.
int NoteBookEditEntry(int n);
