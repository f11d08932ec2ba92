// The debug console (--debug): commands read from standard input, one a
// line, while the game runs. Standard input is one more event source of the
// input wait: its lines are read as they come (a part line waits for the
// rest), no thread and no busy loop. Every command answers one line on
// standard output; a bad one gets one line that says what is wrong. The end
// of the input stops the reading; the game runs on.
//
//   get N            flow variable N (decimal or 0x-hex)
//   set N V          sets it (V decimal, -32768..32767)
//   vars A-B         the variables A to B that are not 0
//   place            the current and the previous place
//   goto PATH        to the place PATH, as switch_place goes there
//   reload           reads the current place's script and pictures again
//                    and enters it again
//   give ITEM        the player carries the item (by its name in items.dat)
//   take ITEM        no longer
//   trace on|off     the trace of firings
//   overlay on|off   the hot-spot overlay (F12 toggles it too)
//   help             the commands
//
// With the console comes the overlay key: F12 (key code 88) toggles the
// overlay and does not reach the game.
#pragma once

#include <string>

constexpr int CONSOLE_LINE = 1024;  // longest command line, line end included
constexpr int CONSOLE_KEY = 88;     // F12
// Longest sleep while standard input is read: the display's wait cannot
// watch a descriptor too, so it sleeps in slices this long.
constexpr int CONSOLE_SLICE_MS = 50;

// Reads commands from fd (standard input) and puts the console's event
// source (lines and the overlay key) in front of the active one. After the
// event source is set up.
void console_Start(int fd);
// Takes the console's event source away again and stops reading (tests).
void console_Stop();
// Runs one command line; returns its answer (one line, no line end).
std::string console_Run(const char* line);
