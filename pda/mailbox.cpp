#include "pda/mailbox.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/log.h"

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

static void mail_Chomp(char* s)
{
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r'))
        s[--n] = 0;
}

static int mail_HasLineEnd(const char* s)
{
    return std::strchr(s, '\n') != nullptr;
}

static TextFile mail_Empty(int* count)
{
    *count = 0;
    return AllocTextFile(1);
}

int mail_UsedLines(TextFile text, int max)
{
    int used = 0;
    for (int i = 0; text && text[i] && i < max; i++) {
        const char* s = text[i];
        if (s[0] && std::strcmp(s, "\n") != 0 && std::strcmp(s, "\r\n") != 0)
            used = i + 1;
    }
    return used;
}

int MailBox_SysMail(TextFile body, const char* header)
{
    FILE* f = std::fopen(MAIL_SYSFILE, "a");
    if (!f) {
        GLogging(LOG_MSG, "PDA! MailBox_SysMail(): Cannot open %s\n", MAIL_SYSFILE);
        return 0;
    }
    // Every line written ends with a line end, so that a text file whose last
    // line lacks one cannot swallow the header of the next mail.
    std::fprintf(f, "[MBENTRY] %s", header ? header : "");
    if (!header || !mail_HasLineEnd(header))
        std::fputc('\n', f);
    for (int i = 0; body && body[i]; i++) {
        std::fputs(body[i], f);
        if (!mail_HasLineEnd(body[i]))
            std::fputc('\n', f);
    }
    int ok = !std::ferror(f);
    if (std::fclose(f) != 0)
        ok = 0;
    if (!ok)
        GLogging(LOG_ERR, "PDA! MailBox_SysMail(): Cannot write %s\n", MAIL_SYSFILE);
    return ok;
}

TextFile MailBox_GetSysList(int* count)
{
    *count = 0;
    FILE* f = std::fopen(MAIL_SYSFILE, "r");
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
        mail_Chomp(bar + 1);
        std::snprintf(list[*count], TEXT_LINE, "%s: %s", line + mail_mHeaderLen, bar + 1);
        ++*count;
    }
    std::fclose(f);
    return list;
}

TextFile MailBox_GetSysMail(int n, int* count, char* sender, char* subject, char*)
{
    *count = 0;
    FILE* f = std::fopen(MAIL_SYSFILE, "r");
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
    mail_Chomp(bar + 1);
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
        mail_Chomp(line);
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

int MailBox_GetSender(char* out, const char* sender)
{
    out[0] = 0;
    if (!sender)
        return 0;
    const char* from = sender;
    size_t len;
    if (sender[0] == '"') {
        const char* lt = std::strchr(sender, '<');
        const char* gt = lt ? std::strchr(lt + 1, '>') : nullptr;
        if (!gt)
            return 0;
        from = lt + 1;
        len = size_t(gt - from);
    } else {
        len = std::strlen(sender);
    }
    // Surrounding blanks and the line end are no part of the address.
    while (len > 0 && (*from == ' ' || *from == '\t')) {
        ++from;
        --len;
    }
    while (len > 0 && std::strchr(" \t\r\n", from[len - 1]))
        --len;
    if (len >= size_t(TEXT_LINE))
        len = TEXT_LINE - 1;
    std::memcpy(out, from, len);
    out[len] = 0;
    return len > 0;
}

// Splits the recipient field at blanks into addresses.
static std::vector<std::string> mail_Recipients(const char* field)
{
    std::vector<std::string> out;
    const char* p = field ? field : "";
    while (*p && out.size() < size_t(MAIL_MAX_RECIPIENTS)) {
        while (*p && std::strchr(" \t\r\n", *p))
            ++p;
        const char* start = p;
        while (*p && !std::strchr(" \t\r\n", *p))
            ++p;
        if (p > start)
            out.emplace_back(start, size_t(p - start));
    }
    return out;
}

// Runs the mail program with the body file on its standard input and waits
// for it. No shell: every argument reaches the program as it is.
static int mail_Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int in = ::open(MAIL_BODYFILE, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        GLogging(LOG_ERR, "MAIL!!! Cannot open %s: %s\n", MAIL_BODYFILE, std::strerror(errno));
        return 0;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        GLogging(LOG_ERR, "MAIL!!! Cannot start %s: %s\n", MAIL_PROGRAM, std::strerror(errno));
        ::close(in);
        return 0;
    }
    if (pid == 0) {
        // The child: standard input from the body file, the game's signal
        // mask and handlers left behind by exec.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::dup2(in, 0) < 0)
            _exit(126);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    ::close(in);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            GLogging(LOG_ERR, "MAIL!!! waitpid: %s\n", std::strerror(errno));
            return 0;
        }
    }
    if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        if (code == 127)
            GLogging(LOG_ERR, "MAIL!!! %s could not be started (exit status 127).\n", MAIL_PROGRAM);
        else
            GLogging(LOG_MSG, "MAIL!!! %s exited with status %i\n", MAIL_PROGRAM, code);
        return code == 0;
    }
    GLogging(LOG_ERR, "MAIL!!! %s ended by signal %i\n", MAIL_PROGRAM,
             WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return 0;
}

int MailBox_SendMail(TextFile body, const char* recipient, const char* subject)
{
    std::vector<std::string> to = mail_Recipients(recipient);
    if (to.empty()) {
        GLogging(LOG_MSG, "MAIL!!! No recipient; nothing sent.\n");
        return 0;
    }
    int used = mail_UsedLines(body, MAIL_MAX_LINES);
    FILE* f = std::fopen(MAIL_BODYFILE, "w");
    if (!f) {
        GLogging(LOG_ERR, "MAIL!!! Cannot create %s; nothing sent.\n", MAIL_BODYFILE);
        return 0;
    }
    for (int i = 0; i < used; i++) {
        char line[TEXT_LINE];
        std::snprintf(line, sizeof line, "%s", body[i]);
        mail_Chomp(line);
        std::fprintf(f, "%s\n", line);
    }
    int ok = !std::ferror(f);
    if (std::fclose(f) != 0)
        ok = 0;
    if (!ok) {
        GLogging(LOG_ERR, "MAIL!!! Cannot write %s; nothing sent.\n", MAIL_BODYFILE);
        std::remove(MAIL_BODYFILE);
        return 0;
    }

    char subj[TEXT_LINE];
    std::snprintf(subj, sizeof subj, "%s", subject ? subject : "");
    mail_Chomp(subj);
    std::vector<std::string> args = {MAIL_PROGRAM, "-s", subj, "--"};
    args.insert(args.end(), to.begin(), to.end());
    std::string shown;
    for (const std::string& a : args)
        shown += (shown.empty() ? "" : " ") + a;
    GLogging(LOG_MSG, "MAIL!!! %s\n", shown.c_str());
    int sent = mail_Run(args);
    std::remove(MAIL_BODYFILE);
    return sent;
}
