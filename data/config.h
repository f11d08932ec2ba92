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

// Restores every setting to its value at program load (tests, fuzzing).
void ConfigDefaults();

int LoadConfig();
int SaveConfig();
int AAF_GetVideomode();
void AAF_SetVideomode(int mode);
// With a destination (at least 256 bytes) copies the line's value word and
// returns 255; without one returns it as a number ("yes" 1, "no" 0). 0 when
// the line has no "=".
int GetConfigLine(const char* line, char* destination);
