// The PDA2000: the in-game computer drawn over the game.
#pragma once

// Opens the PDA. "load_game" asks for the load screen, anything else opens
// the main menu. The outcome is left in flow variable 0xfffa.
int PDA2000(const char* request);
