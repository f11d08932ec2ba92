// The start-up banner's wait: the window shows the loading picture while
// the banner stands on the terminal; a click or a key ends it early.
#pragma once

// The banner's wait in milliseconds; the program sets it (tests that start
// the engine in-process leave it 0: no wait).
extern int game_mBannerMs;
// Waits game_mBannerMs with the loading picture on screen; with escapeskip
// on, a mouse button or a key ends the wait (the press is taken, the
// button's release awaited, so the first place never sees it).
void game_BannerWait();
