// The engine's side of the web page: what the page must hear of from the
// engine besides the picture, the sound and the exit.
#pragma once

// Called by the program once, before the game starts.
void web_Start();
