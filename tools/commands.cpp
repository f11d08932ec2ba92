/*
 * Gives the toolkit its table of subcommands, each row pairing the word typed with a one-line
 * summary and the handler that runs it. A row of three nulls ends the table in place of a count,
 * so a caller can walk it until the name is null.
 */
#include "tools/kit.h"

// Commands whose implementation has not landed answer through this.
#include <cstdio>
[[maybe_unused]] static int NotYet(int, char** argv)
{
    std::fprintf(stderr, "tarvelkit: '%s' is not available in this build\n", argv[0]);
    return 1;
}

const KitCommand* kit_Commands()
{
    // Static storage keeps the returned pointer valid after the function ends. New rows belong
    // before the null row, since a walk that stops there would miss them.
    static const KitCommand table[] = {
        {"new", "make a new, playable game to start from", kit_New},
        {"font", "build ZFON font files from TTF/OTF/BDF/PCF, show text in a font", kit_Font},
        {"pack", "pack a game directory into gamedata.idx and package files", kit_Pack},
        {"list", "list the entries of a package index", kit_List},
        {"unpack", "extract the entries of a package index", kit_Unpack},
        {"aaf", "build AAF videos and background animations, show, decode and time them", kit_Aaf},
        {"lint", "check a game directory and report problems as FILE:LINE: messages", kit_Lint},
        {"map", "draw a place: its picture with every hot spot and item outlined (PNG)", kit_Map},
        {"graph", "draw the game's places and dialogues and the ways between them (SVG or DOT)", kit_Graph},
        {"save", "show what a saved game holds (save info FILE.sav)", kit_Save},
        {"cover", "list the records and places that recorded runs never reached", kit_Cover},
        {"web", "make a web site that plays a game in the browser (or one zip of it)", kit_Web},
        {nullptr, nullptr, nullptr},
    };
    return table;
}
