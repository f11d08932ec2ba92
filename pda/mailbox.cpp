/*
 * Shows the mails of two boxes, lets the player answer or write one, and passes outgoing mail to
 * an external program. The reading screen fetches the selected mail into its fields; Reply and New
 * run the send screen inside its event loop. The send screen works on copies and gives its edited
 * lines to MailBox_SendMail, which writes the body to a temporary file and has mail_Run start the
 * program on it and wait. Text handed to an input belongs to that widget, so the plain pointers
 * kept beside it are good only until the group is removed.
 */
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

#include "base/log.h"
#include "base/safefile.h"
#include "data/mailstore.h"
#include "pda/pda.h"

int MailBox_GetSender(char* out, const char* sender)
{
    out[0] = 0;
    if (!sender)
        return 0;
    const char* from = sender;
    size_t len;
    // A sender such as "X" <abc> gives abc, with len = 3. A leading quote without a complete pair
    // of angle brackets gives no address: out stays empty and the result is 0.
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
    // The address as it stands, blanks included; only a line end is no part
    // of it.
    while (len > 0 && (from[len - 1] == '\r' || from[len - 1] == '\n'))
        --len;
    // Cut so that the terminator still fits into the TEXT_LINE bytes of out.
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
    // Addresses beyond MAIL_MAX_RECIPIENTS are left out. Blanks at the end of the field bring one
    // last pass in which p equals start, and nothing is added.
    while (*p && out.size() < size_t(MAIL_MAX_RECIPIENTS)) {
        // The test of *p has to come first: strchr also finds the terminating zero of its set, so
        // without it the loop would run past the end of the field.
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
#ifdef __EMSCRIPTEN__
    (void)args;  // no processes in a web page; MailBox_SendMail says so first
    return 0;
#else
    // The pointers lead into the strings of args, which must stay unchanged until exec. The list
    // is built before the fork, so the child has nothing to allocate, and execvp needs the null at
    // its end.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int in = safe_OpenReadFd(MAIL_BODYFILE, "MAIL!!!");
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
        // A blocked signal stays blocked across exec, so the mask is emptied here; caught signals
        // go back to their default by themselves.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::dup2(in, 0) < 0)
            _exit(126);
        // The game's own descriptors (display, sound, files) stay with it.
        ::close_range(3, ~0U, 0);
        ::execvp(argv[0], argv.data());
        // Reached only when execvp failed. _exit leaves without running the game's exit handlers
        // or writing out its copied stdio buffers a second time; the parent reads 127 as "not
        // started".
        _exit(127);
    }
    ::close(in);
    int status = 0;
    // A signal to the game can interrupt the wait while the child still runs, so EINTR just waits
    // again.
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
        // Exit status 0 gives 1, any other status 0.
        return code == 0;
    }
    GLogging(LOG_ERR, "MAIL!!! %s ended by signal %i\n", MAIL_PROGRAM,
             WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return 0;
#endif
}

#ifdef __EMSCRIPTEN__
// A web page has no mail program to hand the mail to.
constexpr bool mail_kCanSend = false;
#else
// An ordinary constant rather than more #ifdefs, so the code that tests it is compiled on both
// platforms.
constexpr bool mail_kCanSend = true;
#endif
static constexpr const char* mail_kNoSending = "Mail cannot be sent from the browser.";

int MailBox_SendMail(TextFile body, const char* recipient, const char* subject)
{
    if (!mail_kCanSend) {
        GLogging(LOG_MSG, "MAIL!!! %s Nothing sent.\n", mail_kNoSending);
        return 0;
    }
    std::vector<std::string> to = mail_Recipients(recipient);
    if (to.empty()) {
        GLogging(LOG_MSG, "MAIL!!! No recipient; nothing sent.\n");
        return 0;
    }
    // The body is looked through up to MAIL_MAX_LINES, the size MailBox_Send allocates, so that
    // unused lines at the end are not sent.
    int used = mail_UsedLines(body, MAIL_MAX_LINES);
    SafeFile bodyFile;
    FILE* f = safe_Begin(&bodyFile, MAIL_BODYFILE, "MAIL!!!");
    if (!f) {
        GLogging(LOG_ERR, "MAIL!!! Cannot create %s; nothing sent.\n", MAIL_BODYFILE);
        return 0;
    }
    for (int i = 0; i < used; i++) {
        char line[TEXT_LINE];
        // The line end is removed from a copy: the body is still in the editor and stays there if
        // sending fails.
        std::snprintf(line, sizeof line, "%s", body[i]);
        text_ChompLine(line);
        std::fprintf(f, "%s\n", line);
    }
    // The file must be complete under its name before mail_Run opens it by that name.
    if (!safe_Commit(&bodyFile, "MAIL!!!")) {
        GLogging(LOG_ERR, "MAIL!!! Cannot write %s; nothing sent.\n", MAIL_BODYFILE);
        return 0;
    }

    // One argument as it stands, blanks included; a line end would start a
    // header line of its own.
    char subj[TEXT_LINE];
    std::snprintf(subj, sizeof subj, "%s", subject ? subject : "");
    text_ChompLine(subj);
    // The "--" ends the options, so a recipient beginning with "-" is still taken as an address.
    // Subject "Hi" to a and b gives: mail -s Hi -- a b.
    std::vector<std::string> args = {MAIL_PROGRAM, "-s", subj, "--"};
    args.insert(args.end(), to.begin(), to.end());
    // This joined line is for the log; the program gets the separate arguments.
    std::string shown;
    for (const std::string& a : args)
        shown += (shown.empty() ? "" : " ") + a;
    GLogging(LOG_MSG, "MAIL!!! %s\n", shown.c_str());
    int sent = mail_Run(args);
    // Removed whether or not the sending worked, and only after mail_Run has waited for the
    // program that reads it.
    std::remove(MAIL_BODYFILE);
    return sent;
}

// ---- The screens -----------------------------------------------------------

namespace {

// What differs between the two boxes: how the list is made and how mail n is read, with its
// sender, subject and date copied into the caller's lines.
struct MailBoxOps {
    TextFile (*list)(int* count);
    TextFile (*fetch)(int n, int* count, char* sender, char* subject, char* date);
};
// In the order of the combo box entries, so that the selected entry is the index.
constexpr MailBoxOps mail_mBoxes[2] = {
    {MailBox_GetSysList, MailBox_GetSysMail},
    {MailBox_GetList, MailBox_GetMail},
};

// A one-line text holding a single blank (the empty look of a field).
TextFile mail_Blank()
{
    TextFile t = AllocTextFile(1);
    if (t)
        std::snprintf(t[0], TEXT_LINE, " ");
    return t;
}

// Nonzero just when mail_Recipients would find an address; the send screen asks this first to give
// a message of its own for an empty field.
int mail_HasAddress(const char* field)
{
    for (const char* p = field ? field : ""; *p; ++p)
        if (!std::strchr(" \t\r\n", *p))
            return 1;
    return 0;
}

// Gives an input its text; when the input could not be made, the text stays
// with the caller (who frees it).
int mail_Input(int g, int number, int x1, int y1, int x2, int y2, int lines, int editable, TextFile* text)
{
    int id = AddInput(g, number, x1, y1, x2, y2, lines, editable, *text);
    if (id)
        *text = nullptr;
    return id;
}

} // namespace

int MailBox()
{
    int count = 0;
    int box = 0;
    TextFile list = MailBox_GetSysList(&count);
    TextFile sender = mail_Blank(), subject = mail_Blank(), date = mail_Blank();
    // A group is looked for only when the four texts exist, so g == 0 stands for either failure
    // and one branch frees what there is.
    int g = list && sender && subject && date ? PDA_FindGroup() : 0;
    if (g == 0) {
        GLogging(LOG_ERR, "PDA! Mailbox not opened.\n");
        FreeTextFile(list);
        FreeTextFile(sender);
        FreeTextFile(subject);
        FreeTextFile(date);
        return 0;
    }
    // The fields are read and written through these; the inputs own them.
    char* senderLine = sender[0];
    // Taken before mail_Input, which sets the TextFile variables to null once an input owns them.
    char* subjectLine = subject[0];
    char* dateLine = date[0];
    TextFile mail = nullptr;  // shown by the text area, which frees it with the group
    int mailLines = 0;

    AddComboBox(g, 9, 5, 10, 2, 0, "The Tarvel", "Mailbox");
    int newId = AddTextButton(g, 7, 165, 5, "New");
    int replyId = AddTextButton(g, 8, 245, 5, "Reply");
    int listId = AddListBox(g, 1, 5, 40, 320, 105, count, list);
    AddLabel(g, 0, 5, 115, "Sender:  ", 0);
    mail_Input(g, 2, 70, 110, 320, 125, 1, 0, &sender);
    AddLabel(g, 0, 5, 135, "Subject: ", 0);
    mail_Input(g, 3, 70, 130, 320, 145, 1, 0, &subject);
    AddLabel(g, 0, 5, 155, "Date:    ", 0);
    mail_Input(g, 4, 70, 150, 320, 165, 1, 0, &date);
    int textId = AddText(g, 5, 5, 170, 320, 290, nullptr);
    // Reply waits for a mail to be shown, New for the second box; the screen opens on the first.
    SetActive(replyId, 0);
    SetActive(newId, 0);

    int result = 0;
    for (;;) {
        int e;
        if (!PDA_NextEvent(g, &e)) {
            result = e;
            break;
        }
        switch (PDA_EventNumber(e)) {
        case 1: {
            int lines = 0;
            TextFile next = mail_mBoxes[box].fetch(PDA_EventIndex(e), &lines, senderLine, subjectLine, dateLine);
            // The text area gets the new lines before the old ones are freed, so it does not point
            // to freed text in between.
            if (textId)
                WidgetSetText(textId, next, lines);
            if (mail != next)
                FreeTextFile(mail);
            mail = next;
            mailLines = lines;
            if (mail)
                SetActive(replyId, 1);
            PDA_mRedraw = 1;
            break;
        }
        case 9: {
            box = PDA_EventIndex(e) == 1 ? 1 : 0;
            int n = 0;
            TextFile next = mail_mBoxes[box].list(&n);
            if (next) {
                // The same order as for the mail: the list box changes over first, then the old
                // list goes.
                WidgetSetText(listId, next, n);
                FreeTextFile(list);
                list = next;
                count = n;
            }
            // With 0 lines the area looks empty but keeps the mail, which is freed at the next
            // fetch or with the group.
            WidgetSetText(textId, mail, 0);
            std::snprintf(senderLine, TEXT_LINE, " ");
            std::snprintf(subjectLine, TEXT_LINE, " ");
            std::snprintf(dateLine, TEXT_LINE, " ");
            SetActive(replyId, 0);
            SetActive(newId, box == 1);
            PDA_mRedraw = 1;
            break;
        }
        case 7:
            MailBox_Send(nullptr, 0, nullptr, nullptr);
            break;
        case 8:
            // Reply can still be active after a later fetch returned nothing, hence the test.
            if (mail)
                MailBox_Send(mail, mailLines, senderLine, subjectLine);
            break;
        default:
            break;
        }
    }
    // The group goes first, since its list box uses list until then. The list box does not take
    // its text over, so list is freed here; the three fields are non-null only where no input was
    // made.
    PDA_RemoveGroup(g);
    if (!textId)
        FreeTextFile(mail);
    FreeTextFile(list);
    FreeTextFile(sender);
    FreeTextFile(subject);
    FreeTextFile(date);
    return result;
}

int MailBox_Send(TextFile body, int lines, const char* sender, const char* subject)
{
    // The body gets the full MAIL_MAX_LINES, whatever the length of the mail answered, so that
    // there is room to write.
    TextFile to = AllocTextFile(1), subj = AllocTextFile(1), text = AllocTextFile(MAIL_MAX_LINES);
    int g = to && subj && text ? PDA_FindGroup() : 0;
    if (g == 0) {
        GLogging(LOG_ERR, "PDA! Send screen not opened.\n");
        FreeTextFile(to);
        FreeTextFile(subj);
        FreeTextFile(text);
        return 0;
    }
    int used = 1;
    if (body) {
        // Without a usable address the field is left empty for the player to fill in.
        MailBox_GetSender(to[0], sender);
        // "Re: " and the subject, cut to a line.
        std::snprintf(subj[0], TEXT_LINE, "Re: %s", subject ? subject : "");
        int n = 0;
        // Copied, because the mail answered still belongs to the reading screen below.
        for (; n < lines && n < MAIL_MAX_LINES && body[n]; n++)
            std::memcpy(text[n], body[n], TEXT_LINE);
        // At least one line, so that an empty mail still gives the editor a line: 3 lines copied
        // give 3, none gives 1.
        used = n > 0 ? n : 1;
    } else {
        std::snprintf(to[0], TEXT_LINE, " ");
        std::snprintf(subj[0], TEXT_LINE, " ");
    }
    char* toLine = to[0];
    char* subjLine = subj[0];
    TextFile bodyText = text;

    AddLabel(g, 0, 5, 10, "To:      ", 0);
    mail_Input(g, 1, 70, 5, 320, 20, 1, 1, &to);
    AddLabel(g, 0, 5, 30, "Subject: ", 0);
    mail_Input(g, 2, 70, 25, 320, 40, 1, 1, &subj);
    mail_Input(g, 3, 5, 50, 320, 270, used, 1, &text);
    AddTextButton(g, 5, 5, 280, "Cancel");
    AddTextButton(g, 4, 270, 280, "Send");
    PDA_ExclusiveGroup(g);

    for (;;) {
        int e;
        if (!PDA_NextDialogEvent(g, &e))
            break;
        if (PDA_EventNumber(e) == 5)
            break;
        if (PDA_EventNumber(e) != 4)
            continue;
        // A mail that cannot go stays on the screen, so that nothing the
        // player wrote is lost.
        if (!mail_HasAddress(toLine)) {
            MessageWin("Error", "No recipient given.");
            // The message window has ended the exclusivity, so it is set again before the loop
            // goes on.
            PDA_ExclusiveGroup(g);
            continue;
        }
        if (MailBox_SendMail(bodyText, toLine, subjLine))
            break;
        MessageWin("Error", mail_kCanSend ? "The mail could not be sent." : mail_kNoSending);
        PDA_ExclusiveGroup(g);
    }
    PDA_RemoveGroup(g);
    // Still non-null only where an input could not be made.
    FreeTextFile(to);
    FreeTextFile(subj);
    FreeTextFile(text);
    return 0;
}
