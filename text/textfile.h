// In-memory text: an array of 256-byte line buffers ended by a null pointer,
// and the three text screens.
#pragma once

using TextFile = char**;

constexpr int TEXT_LINE = 256;

extern const char* SubtitleText;

TextFile LoadTextFile(const char* path);
TextFile AllocTextFile(int n);
void ClearTextFile(TextFile text);
void FreeTextFile(TextFile text);
int DisplayText(TextFile text);
int ListText(TextFile text, int startRow = 0);
int ScrollText(TextFile text);
int UpdateText(int redraw);
