/*
 * Shows the notes one page at a time and runs an editor for new and existing ones. NoteBook holds
 * the number of the current note and builds a fresh page whenever the last one ends with -1; any
 * other result leaves the notebook. A page removes its widgets before it opens the editor or moves
 * on, so changes show up when the next page is built.
 */
#include "pda/notebook.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "data/notestore.h"
#include "pda/pda.h"

int NoteBook()
{
    int current = 0;
    int r;
    // The number of notes is asked for again on each pass, since the editor may have added one.
    while ((r = NoteBookEntry(&current, NoteBook_GetNum())) == -1) {
    }
    return r;
}

int NoteBookEntry(int* current, int count)
{
    int g = PDA_FindGroup();
    if (g == 0) {
        GLogging(LOG_ERR, "NBK! No free widget group; notebook not opened.\n");
        return 0;
    }
    // A note number left over from a longer notebook (a game loaded meanwhile).
    if (*current >= count)
        *current = count > 0 ? count - 1 : 0;
    // With count = 3 a current of 5 becomes 2; an empty notebook gives 0.
    if (*current < 0)
        *current = 0;
    if (count > 0) {
        char title[NOTEBOOK_TITLE] = "";
        int lines = 0;
        TextFile text = NoteBook_GetEntry(*current, title, &lines);
        if (!text) {
            title[0] = 0;
            text = AllocTextFile(1);
            lines = 0;
        }
        // NOTEBOOK_TITLE already counts the terminator, so two more bytes hold the ": ".
        char label[NOTEBOOK_TITLE + 2];
        std::snprintf(label, sizeof label, "%s: ", title);
        AddLabel(g, 6, 150, 5, label, 1);
        if (!AddInput(g, 0, 5, 20, 300, 240, lines, 0, text))
            FreeTextFile(text);
        AddTextButton(g, 5, 70, 270, "Edit");
    }
    AddTextButton(g, 2, 10, 270, "New");
    // Buttons exist only where there is a neighbour, so the steps below need no range check. Of
    // three notes, the first has ">>", the second both, the third "<<".
    if (*current > 0)
        AddTextButton(g, 3, 210, 270, "<<");
    if (*current < count - 1)
        AddTextButton(g, 4, 260, 270, ">>");

    for (;;) {
        int e;
        if (!PDA_NextEvent(g, &e)) {
            PDA_RemoveGroup(g);
            return e;
        }
        int number = PDA_EventNumber(e);
        if (number < 2 || number > 5)
            continue;
        PDA_RemoveGroup(g);
        switch (number) {
        case 2:
            // The old count is the number of a note added at the end: with notes 0 to 2 it is 3.
            // Cancelling leaves current as it was.
            if (NoteBookEditEntry(-1))
                *current = count;
            break;
        case 3:
            --*current;
            break;
        case 4:
            ++*current;
            break;
        case 5:
            NoteBookEditEntry(*current);
            break;
        }
        return -1;
    }
}

int NoteBookEditEntry(int n)
{
    int g = PDA_FindGroup();
    if (g == 0) {
        GLogging(LOG_ERR, "NBK! No free widget group; editor not opened.\n");
        return 0;
    }
    char title[NOTEBOOK_TITLE] = "Now";
    int lines = 1;
    TextFile text = n == -1 ? nullptr : NoteBook_GetEntry(n, title, &lines);
    if (!text) {
        // The failed read was given title and lines to fill, so both are set again for a blank
        // note.
        std::snprintf(title, sizeof title, "Now");
        text = AllocTextFile(NOTEBOOK_MAX_LINES);
        lines = 1;
        if (!text) {
            PDA_RemoveGroup(g);
            return 0;
        }
    }
    TextFile edited = text;
    AddLabel(g, 8, 150, 5, title, 1);
    int input = AddInput(g, 9, 5, 20, 300, 240, lines, 1, text);
    AddTextButton(g, 10, 190, 270, "Save");
    AddTextButton(g, 11, 250, 270, "Cancel");

    int saved = 0;
    for (;;) {
        int e;
        if (!PDA_NextDialogEvent(g, &e))
            break;
        if (PDA_EventNumber(e) == 10) {
            // Saved before the group is removed, because the input owns the edited text and it is
            // freed with the group.
            NoteBook_SaveEntry(n, edited);
            saved = 1;
            break;
        }
        if (PDA_EventNumber(e) == 11)
            break;
    }
    PDA_RemoveGroup(g);
    if (!input)
        FreeTextFile(edited);
    return saved;
}
