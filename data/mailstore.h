// The mail the game delivers: "sysmail.tmp" in the game directory, a mail
// appended for each "mail_file" and kept with every saved game, and the
// player's own box, which is always empty. The mailbox screen reads both.
#pragma once

#include "base/textfile.h"

constexpr const char* MAIL_SYSFILE = "sysmail.tmp";
constexpr const char* MAIL_HEADER = "[MBENTRY] ";
constexpr int MAIL_MAX_LINES = 255;

// Appends one mail: header is "sender|subject" with its line end, body the
// null-terminated lines with theirs. Each is written unchanged (a line
// without a line end is continued by the next); only a last line without a
// line end gets one. 1, or 0 when the file cannot be opened.
int MailBox_SysMail(TextFile body, const char* header);
// One entry "sender: subject" per mail whose header holds a '|'.
TextFile MailBox_GetSysList(int* count);
// Body of mail n (all headers counted); sender and subject (TEXT_LINE bytes
// each) are filled when the mail is found. date is never written.
TextFile MailBox_GetSysMail(int n, int* count, char* sender, char* subject, char* date);
// The player's own box, which is always empty.
TextFile MailBox_GetList(int* count);
TextFile MailBox_GetMail(int n, int* count, char* sender, char* subject, char* date);

// Number of lines up to and including the last one that is not empty (only
// an empty string is empty: a line holding a line end is a blank line of
// the text), among the first max lines.
int mail_UsedLines(TextFile text, int max);
