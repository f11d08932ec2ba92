// The replay driver: plays a file of input commands instead of the keyboard
// and mouse, on the virtual clock, and checks expectations; and the
// recorder, which writes the player's real input in the same format.
//
// One command a line; blank lines and lines starting with "#" are ignored.
//   wait MS              MS milliseconds of virtual time pass (from the
//                        moment the engine's poll reaches the line); at
//                        most REPLAY_MAX_WAIT_MS
//   move X Y             pointer to screen position X (0-639), Y (0-479)
//   press B, release B   B: left, middle or right
//   click B X Y          move, press, release
//   keydown CODE, keyup CODE   engine key code 0-127
//   key WORD             press and release: a key-string name (ESCAPE,
//                        ENTER, F1, ...) or one character, through the
//                        loaded key map (Shift held where needed)
//   type TEXT            key for each character of the rest of the line
//   shot FILE            the screen as a 24-bit BMP (relative names are
//                        taken from the directory tarvel was started in)
//   expect var N V       flow variable N (decimal or 0x-hex) holds V
//   expect place PATH    CurrentPlace is PATH
//   expect log TEXT      some log line so far contains TEXT
//   quit                 the clean shutdown
// The console's state commands, so that a playtest can start anywhere:
//   set var N V          flow variable N (decimal or 0x-hex) becomes V; the
//                        place looks at it at once
//   goto PATH            to the place PATH as switch_place goes there
//   scroll X Y           the view to offsets X, Y, kept inside the scroll area
//   expect scroll X Y    the view is at offsets X, Y
//   overlay on|off       the hot-spot overlay, on screen and in shots
// Each poll takes at most one event; shot, expect and quit run when a poll
// reaches them. The end of the file shuts the game down cleanly. Exit
// status: the engine's own, 3 when an expectation failed (each failure
// prints "replay: line N: ..." on standard error), 2 for a malformed file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Longest wait of one line: an hour of game time. The engine looks at
// every game-time tick of a wait (the place loop scans on each), so a wait
// costs time in proportion to its length; longer waits are malformed
// rather than minutes of a spinning replay.
constexpr int REPLAY_MAX_WAIT_MS = 3600000;

enum ReplayType {
    RP_WAIT,          // a: milliseconds
    RP_MOVE,          // a, b: screen position
    RP_PRESS,         // a: button state (4 left, 2 middle, 1 right)
    RP_RELEASE,       // a: button state
    RP_CLICK,         // a: button, b, c: position
    RP_KEYDOWN,       // a: key code
    RP_KEYUP,         // a: key code
    RP_KEY,           // text: a key-string name or one character
    RP_TYPE,          // text: characters
    RP_SHOT,          // text: BMP file
    RP_EXPECT_VAR,    // a: variable, b: value
    RP_EXPECT_PLACE,  // text: place path
    RP_EXPECT_LOG,    // text: part of a log line
    RP_QUIT,
    RP_SET_VAR,       // a: variable, b: value
    RP_GOTO,          // text: place path
    RP_SCROLL,        // a, b: view offsets
    RP_EXPECT_SCROLL, // a, b: view offsets
    RP_OVERLAY,       // a: 1 on, 0 off
};

struct ReplayCmd {
    int type;
    int line;
    int a, b, c;
    std::string text;
};

// One line: 1 with cmd filled, 0 for a blank or comment line, -1 when the
// line is malformed (err receives why, without the line number).
int replay_ParseLine(const char* line, int lineNo, ReplayCmd* cmd, std::string* err);
// A whole file held in memory: 1, or 0 with err = "replay: line N: ...".
int replay_Parse(const char* text, size_t size, std::vector<ReplayCmd>* out, std::string* err);

// Reads and parses FILE for the coming run; relative shot paths are taken
// from baseDir. 0 after printing the error on standard error.
int replay_Load(const char* path, const char* baseDir);
// Switches every clock read to the virtual clock (call before anything reads it).
void replay_UseClock();
// Installs the replay as the event source; the display must be up.
void replay_Start();
int replay_Active();
// Exit status for the engine's own status: 3 when an expectation failed.
int replay_Status(int engineStatus);
// Expectations failed so far.
int replay_Failures();

// Recorder: opens FILE (0 with a message when it cannot), then wraps the
// event source once the display is up.
int record_Open(const char* path);
void record_Start();
void record_Close();
