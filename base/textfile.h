// Text in memory: an array of 256-byte line buffers ended by a null
// pointer, which owns its lines. Loading and showing texts is the text
// module's; the record and its memory are shared by everyone who builds or
// edits one (items, mail, notes, the PDA's inputs).
#pragma once

using TextFile = char**;

constexpr int TEXT_LINE = 256;

// n empty (zeroed) lines and the end marker; null after a log line.
TextFile AllocTextFile(int n);
// Empties every line up to the end marker.
void ClearTextFile(TextFile text);
// Frees every line up to the end marker, then the array.
void FreeTextFile(TextFile text);
// Cuts the line end ("\n", "\r\n") off a line read from a file.
void text_ChompLine(char* s);
