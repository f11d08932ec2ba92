// The system mail file: mails that scripts deliver, appended whole, and
// read back by the mailbox as a list and one mail at a time.
#include "data/mailstore.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/safefile.h"
#include "data/savegame.h"

static constexpr size_t mail_mHeaderLen = 10; // "[MBENTRY] "

// One piece of at most 254 characters. A last line without a line end is
// not read (the writer always ends its lines).
static int mail_ReadLine(FILE* f, char* buf)
{
    if (!std::fgets(buf, 255, f))
        return 0;
    if (!std::strchr(buf, '\n') && std::feof(f))
        return 0;
    return 1;
}

static int mail_IsHeader(const char* line)
{
    return std::strncmp(line, MAIL_HEADER, mail_mHeaderLen) == 0;
}

static TextFile mail_Empty(int* count)
{
    *count = 0;
    return AllocTextFile(1);
}

int mail_UsedLines(TextFile text, int max)
{
    int used = 0;
    for (int i = 0; text && text[i] && i < max; i++)
        if (text[i][0])
            used = i + 1;
    return used;
}

int MailBox_SysMail(TextFile body, const char* header)
{
    // The mails so far and the new one go to a new file that replaces the
    // old by rename: a failed write leaves the file as it was, never a torn
    // mail that the next one would be glued onto.
    SafeFile mail;
    FILE* f = safe_BeginAppend(&mail, MAIL_SYSFILE, "PDA! MailBox_SysMail():", SAVE_COMPANION_MAX);
    if (!f) {
        GLogging(LOG_ERR, "PDA! MailBox_SysMail(): Cannot open %s; no mail delivered.\n", MAIL_SYSFILE);
        return 0;
    }
    // Every line goes in unchanged: a line without a line end is a piece of a
    // longer one (the text loader cuts long lines), which the next piece
    // continues. Only the mail's last line gets a line end when it has none,
    // so that the header of the next mail starts a line of its own.
    std::fputs(MAIL_HEADER, f);
    bool ended = false;
    auto put = [&](const char* line) {
        std::fputs(line, f);
        if (line[0])
            ended = line[std::strlen(line) - 1] == '\n';
    };
    put(header ? header : "");
    for (int i = 0; body && body[i]; i++)
        put(body[i]);
    if (!ended)
        std::fputc('\n', f);
    int ok = safe_Commit(&mail, "PDA! MailBox_SysMail():");
    if (!ok)
        GLogging(LOG_ERR, "PDA! MailBox_SysMail(): Cannot write %s; no mail delivered.\n", MAIL_SYSFILE);
    return ok;
}

TextFile MailBox_GetSysList(int* count)
{
    *count = 0;
    FILE* f = safe_OpenRead(MAIL_SYSFILE, "PDA!");
    if (!f)
        return AllocTextFile(1);
    TextFile list = AllocTextFile(MAIL_MAX_LINES);
    if (!list) {
        std::fclose(f);
        return AllocTextFile(1);
    }
    char line[TEXT_LINE];
    while (*count < MAIL_MAX_LINES && mail_ReadLine(f, line)) {
        if (!mail_IsHeader(line))
            continue;
        char* bar = std::strchr(line + mail_mHeaderLen, '|');
        if (!bar)
            continue;
        *bar = 0;
        text_ChompLine(bar + 1);
        std::snprintf(list[*count], TEXT_LINE, "%s: %s", line + mail_mHeaderLen, bar + 1);
        ++*count;
    }
    std::fclose(f);
    return list;
}

TextFile MailBox_GetSysMail(int n, int* count, char* sender, char* subject, char*)
{
    *count = 0;
    FILE* f = safe_OpenRead(MAIL_SYSFILE, "PDA!");
    if (!f)
        return AllocTextFile(1);
    char line[TEXT_LINE];
    int found = 0;
    for (int h = 0; !found && mail_ReadLine(f, line);)
        if (mail_IsHeader(line) && h++ == n)
            found = 1;
    char* bar = found ? std::strchr(line + mail_mHeaderLen, '|') : nullptr;
    if (!bar) {
        std::fclose(f);
        return mail_Empty(count);
    }
    *bar = 0;
    text_ChompLine(bar + 1);
    if (sender)
        std::snprintf(sender, TEXT_LINE, "%s", line + mail_mHeaderLen);
    if (subject)
        std::snprintf(subject, TEXT_LINE, "%s", bar + 1);
    TextFile text = AllocTextFile(MAIL_MAX_LINES);
    if (!text) {
        std::fclose(f);
        return mail_Empty(count);
    }
    while (*count < MAIL_MAX_LINES && mail_ReadLine(f, line) && !mail_IsHeader(line)) {
        text_ChompLine(line);
        std::memcpy(text[*count], line, std::strlen(line) + 1);
        ++*count;
    }
    std::fclose(f);
    return text;
}

TextFile MailBox_GetList(int* count)
{
    return mail_Empty(count);
}

TextFile MailBox_GetMail(int, int* count, char*, char*, char*)
{
    return mail_Empty(count);
}
