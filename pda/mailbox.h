// The PDA's mailbox: the screen that reads and answers the mails the game
// delivered (data/mailstore), and the hand-off of outgoing mail to the
// host's mail program.
#pragma once

#include "base/textfile.h"

constexpr const char* MAIL_BODYFILE = "mailbody.tmp";
constexpr const char* MAIL_PROGRAM = "mail";
// Longest recipient list handed to the mail program.
constexpr int MAIL_MAX_RECIPIENTS = 64;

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
