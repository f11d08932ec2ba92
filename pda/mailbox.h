// The PDA's mailbox: mails the game delivers ("sysmail.tmp"), the screen
// that reads and answers them, and the hand-off of outgoing mail to the
// host's mail program.
#pragma once

#include "text/textfile.h"

constexpr const char* MAIL_SYSFILE = "sysmail.tmp";
constexpr const char* MAIL_BODYFILE = "mailbody.tmp";
constexpr const char* MAIL_HEADER = "[MBENTRY] ";
constexpr const char* MAIL_PROGRAM = "mail";
constexpr int MAIL_MAX_LINES = 255;
// Longest recipient list handed to the mail program.
constexpr int MAIL_MAX_RECIPIENTS = 64;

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
// The address to reply to (out: TEXT_LINE bytes): the part in angle brackets
// of a sender beginning with '"', else the whole sender, blanks kept and a
// line end removed. 1 when one was copied (an all-blank sender included).
int MailBox_GetSender(char* out, const char* sender);

// The mailbox screen; returns the event of a PDA main button.
int MailBox();
// The send screen: body null for a new mail, else a reply to it.
int MailBox_Send(TextFile body, int lines, const char* sender, const char* subject);
// Writes "mailbody.tmp" and hands it to the mail program; waits for it.
// 1 when the program ran and exited with status 0, else 0 (logged).
int MailBox_SendMail(TextFile body, const char* recipient, const char* subject);

// Number of lines up to and including the last one that is not empty (only
// an empty string is empty: a line holding a line end is a blank line of
// the text), among the first max lines.
int mail_UsedLines(TextFile text, int max);
