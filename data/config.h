// Settings read from "thetarvel.rc".
#pragma once

// The settings file and the temporary file its rewrite goes through.
constexpr const char* CONFIG_FILE = "thetarvel.rc";
constexpr const char* CONFIG_TEMP = "tgtemp.tmp";

extern char KeymapFile[80];
extern int EnableBackAnims;
extern int Animations;
extern int Videomode;
extern int SoundFX;
extern int Speech;
extern char TarvelDir[256];
extern char SndDriver[256];
extern char SndDevice[256];
extern char Display[256];
extern char DisplayArg[256];
// Window scale: 0 automatic, 1 to 4 fixed.
extern int Scale;
// Loudness in percent, 0 to 100: effects and music, and spoken lines.
extern int Volume;
extern int SpeechVolume;
// The players' comforts, each on unless the file says "no": ask before the
// PDA's "Exit" or the window's close button ends a running game; Escape
// skips a video and a click or key the start-up banner's wait; F5 and F9
// quick-save and quick-load; full screen and the window scale are kept in
// this file for the next start.
extern int ConfirmQuit;
extern int EscapeSkip;
extern int QuickSave;
extern int RememberWindow;

// Sound was wanted but the audio device could not be opened: the game runs
// silent (SoundFX 0, Speech without its voice bit), and WantedSoundFX and
// WantedSpeech keep what the file asked for. The settings screen shows and
// changes those, and SaveConfig writes them, so that a start without a
// device never turns sound off for the starts after it.
extern int SoundMissing;
extern int WantedSoundFX;
extern int WantedSpeech;
// Takes SoundFX and Speech as the wanted values and switches to silent
// play; spoken lines then show their text, voice or not.
void config_MarkSoundMissing();
// Sets the sound and speech the player chose: into the running settings,
// or into the wanted ones while the device is missing.
void config_SetSound(int soundFX, int speech);

// Restores every setting to its value at program load (tests, fuzzing).
void ConfigDefaults();

int LoadConfig();
int SaveConfig();
// Writes full screen ("DisplayArg = full", or "auto" when it was "full")
// and the window scale into the file with SaveConfig's safe rewrite,
// adding a line for a key the file lacks; every other line stays as it is.
// A negative value leaves its line alone. 1 when the file was rewritten.
int config_SaveWindow(int fullscreen, int scale);
int AAF_GetVideomode();
void AAF_SetVideomode(int mode);
// With a destination (at least 256 bytes) copies the line's value word and
// returns 255; without one returns it as a number ("yes" 1, "no" 0). 0 when
// the line has no "=".
int GetConfigLine(const char* line, char* destination);
