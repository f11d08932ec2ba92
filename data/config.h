// Settings read from "thetarvel.rc".
#pragma once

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

// Restores every setting to its value at program load (tests, fuzzing).
void ConfigDefaults();

int LoadConfig();
int SaveConfig();
int AAF_GetVideomode();
void AAF_SetVideomode(int mode);
int GetConfigLine(const char* line, char* destination);
