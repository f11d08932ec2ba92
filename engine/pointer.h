// Start-up's input step: the key map and the mouse pointer pictures.
#pragma once

// Reads the key map, loads the pointer pictures and makes the pointer's
// save-under image; 0 after a log line when any of them fails.
int InitInput();
int CloseInput();
