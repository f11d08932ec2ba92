/*
 * Runs debugging commands typed as text lines while the game goes on, by standing in front of the
 * active event source. The source's poll and wait functions read the descriptor without blocking,
 * cut the bytes into lines and hand each to console_Run, whose answer is printed. A line that ran
 * is reported as an event of no interest to the game, so the input wait goes round. Commands that
 * change a variable write FlowData at once and nudge the wait; a change of place is only requested
 * here and carried out later through debug_TakePlace.
 */
#include "engine/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "base/clock.h"
#include "base/flowdata.h"
#include "base/place.h"
#include "data/input.h"
#include "data/items.h"
#include "engine/debug.h"
#include "engine/trace.h"
#include "gui/event.h"

// --- Commands ---------------------------------------------------------------

namespace {

std::vector<std::string> con_Words(const char* line)
{
    std::vector<std::string> words;
    const char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        const char* s = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        words.emplace_back(s, size_t(p - s));
    }
    return words;
}

std::string con_Var(int n)
{
    char text[48];
    std::snprintf(text, sizeof text, "var %d = %d", n, int(FlowData[uint16_t(n)]));
    return text;
}

const char* const con_kHelp = "commands: get N, set N V, vars A-B, place, goto PATH, reload, give ITEM, take ITEM, "
                              "trace on|off, overlay on|off, help";

std::string con_Items()
{
    std::string names;
    // The first empty slot ends the list, so items must fill aItem from the front without gaps.
    for (int i = 0; i < ITEM_MAX && aItem[i]; ++i)
        names += (names.empty() ? "" : ", ") + std::string(aItem[i]->name);
    return names.empty() ? "the game has none" : names;
}

// Anything but exactly "on" or "off" in lower case leaves the flag as it was and returns an error
// text naming the command.
std::string con_OnOff(const std::vector<std::string>& w, int* flag, const char* what)
{
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off"))
        return std::string("error: ") + what + " on or off";
    *flag = w[1] == "on";
    input_Invalidate();
    return std::string(what) + " " + w[1];
}

// A change of place waits for the place loop: say so when it is not there.
std::string con_Later()
{
    if (input_Covered())
        return " (once the screen over the place closes)";
    return trace_Firing() ? " (once the running action ends)" : "";
}

} // namespace

std::string console_Run(const char* rawLine)
{
    // A null line counts as empty. Trimming the end lets lines that end in CR LF run like those
    // that end in LF alone.
    std::string line = rawLine ? rawLine : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    const std::vector<std::string> w = con_Words(line.c_str());
    // A blank line has an empty answer, for which con_Answer prints nothing, not even a line end.
    if (w.empty())
        return "";
    const std::string& cmd = w[0];
    std::string err;
    int n = 0, v = 0;
    if (cmd == "help")
        return con_kHelp;
    if (cmd == "get") {
        if (w.size() != 2)
            return "error: get N";
        return debug_ParseVar(w[1].c_str(), &n, &err) ? con_Var(n) : "error: " + err;
    }
    if (cmd == "set") {
        if (w.size() != 3)
            return "error: set N V";
        // Both numbers are read before anything is written, so a bad V leaves the variable
        // untouched.
        if (!debug_ParseVar(w[1].c_str(), &n, &err) || !debug_ParseValue(w[2].c_str(), &v, &err))
            return "error: " + err;
        // The old value must be fetched before the write: "set 12 5" on a variable holding 3
        // answers "var 12 = 5 (was 3)".
        const int was = FlowData[uint16_t(n)];
        FlowData[uint16_t(n)] = int16_t(v);
        debug_Poke();
        return con_Var(n) + " (was " + std::to_string(was) + ")";
    }
    if (cmd == "vars") {
        // Variable numbers carry no sign, so the first dash is the separator. "5-" leaves an empty
        // second part, which debug_ParseVar refuses; "10-0x1F" covers 10 to 31.
        const size_t dash = w.size() == 2 ? w[1].find('-') : std::string::npos;
        if (dash == std::string::npos)
            return "error: vars A-B";
        int a = 0, b = 0;
        if (!debug_ParseVar(w[1].substr(0, dash).c_str(), &a, &err) ||
            !debug_ParseVar(w[1].substr(dash + 1).c_str(), &b, &err))
            return "error: " + err;
        if (b < a)
            return "error: vars A-B with A at most B";
        std::string out = "vars " + std::to_string(a) + "-" + std::to_string(b) + ":";
        bool any = false;
        // The counter is an int, not a 16-bit index, so a range ending at 65535 still terminates.
        for (int i = a; i <= b; ++i) {
            if (FlowData[uint16_t(i)] != 0) {
                out += " " + std::to_string(i) + "=" + std::to_string(FlowData[uint16_t(i)]);
                any = true;
            }
        }
        return any ? out : out + " all 0";
    }
    if (cmd == "place") {
        if (w.size() != 1)
            return "error: place takes nothing";
        return std::string("place ") + CurrentPlace + " (previous " + (PreviousPlace[0] ? PreviousPlace : "none") + ")";
    }
    if (cmd == "goto") {
        if (w.size() != 2)
            return "error: goto PATH";
        std::string path;
        if (!debug_GamePlace(w[1].c_str(), &path, &err))
            return "error: " + err;
        // The path in use is the normalised one from debug_GamePlace, so "goto ./a//b" requests
        // and answers "a/b". CurrentPlace itself does not change yet.
        debug_RequestPlace(path.c_str());
        return "goto " + path + con_Later();
    }
    if (cmd == "reload") {
        if (w.size() != 1)
            return "error: reload takes nothing";
        debug_RequestReload();
        return std::string("reload ") + CurrentPlace + con_Later();
    }
    if (cmd == "give" || cmd == "take") {
        if (w.size() != 2)
            return "error: " + cmd + " ITEM";
        Item* item = ItemFind(w[1].c_str(), w[1].size());
        if (!item)
            return "error: no item '" + w[1] + "' (items: " + con_Items() + ")";
        // Both commands write the item's held variable, 1 for give and 0 for take, so repeating
        // one changes nothing further.
        FlowData[uint16_t(item->heldVar)] = int16_t(cmd == "give" ? 1 : 0);
        debug_Poke();
        return cmd + " " + item->name + ": " + con_Var(item->heldVar);
    }
    if (cmd == "trace")
        return con_OnOff(w, &trace_mOn, "trace");
    if (cmd == "overlay")
        return con_OnOff(w, &debug_mOverlay, "overlay");
    return "error: unknown command '" + cmd + "' (help lists the commands)";
}

// --- Standard input ---------------------------------------------------------

static int con_mFd = -1;
// The first con_mLen bytes are a line still waiting for its end. Between reads con_mLen stays
// below the buffer size, which leaves room for the next read and for a terminator.
static char con_mBuf[CONSOLE_LINE];
static size_t con_mLen = 0;
static bool con_mSkipping = false;  // the rest of a line that was too long

static void con_Answer(const std::string& text)
{
    if (text.empty())
        return;
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    // Standard output to a pipe is buffered, so without the flush a program driving the console
    // could wait for an answer that has not left.
    std::fflush(stdout);
}

// The complete lines in the buffer are run; a part line stays.
static int con_RunLines()
{
    int ran = 0;
    size_t start = 0;
    for (size_t i = 0; i < con_mLen; ++i) {
        if (con_mBuf[i] != '\n')
            continue;
        // The line end becomes the terminator, so the command is run in place without a copy.
        con_mBuf[i] = '\0';
        if (!con_mSkipping) {
            con_Answer(console_Run(con_mBuf + start));
            ran = 1;
        }
        // This line end closes an overlong line too, so the line after it runs normally.
        con_mSkipping = false;
        start = i + 1;
    }
    // The unfinished rest moves to the front; source and target may overlap, hence memmove.
    std::memmove(con_mBuf, con_mBuf + start, con_mLen - start);
    con_mLen -= start;
    // A full buffer without a line end is thrown away. Were it kept, the next read would ask for 0
    // bytes, get 0 and be taken for the end of the input. A line of 3000 characters loses two
    // blocks of 1024, then its last 952 at the line end, with the error printed only for the first
    // block.
    if (con_mLen == sizeof con_mBuf) {
        if (!con_mSkipping)
            con_Answer("error: line longer than " + std::to_string(CONSOLE_LINE - 1) + " characters");
        con_mSkipping = true;
        con_mLen = 0;
        ran = 1;
    }
    return ran;
}

// Reads what standard input holds now, never waiting; 1 when a command ran.
static int con_Read()
{
    if (con_mFd < 0)
        return 0;
    // A game started in the background of a terminal would be stopped
    // (SIGTTIN) by reading it: the terminal is read only while the game is
    // in the foreground.
    if (isatty(con_mFd) && tcgetpgrp(con_mFd) != getpgrp())
        return 0;
    pollfd p{con_mFd, POLLIN, 0};
    // Hang-up and error conditions go on to read as well, since that is where the end of the input
    // is noticed.
    if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
        return 0;
    const ssize_t got = read(con_mFd, con_mBuf + con_mLen, sizeof con_mBuf - con_mLen);
    // Nothing to read yet or an interrupted call is not the end of the input; the descriptor stays
    // in use for the next try.
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    if (got <= 0) {
        // The end of the input: a last line without line end still runs.
        int ran = 0;
        if (con_mLen > 0 && !con_mSkipping) {
            con_mBuf[con_mLen] = '\0';
            con_Answer(console_Run(con_mBuf));
            ran = 1;
        }
        con_mLen = 0;
        // Forgetting the descriptor stops further reads, and con_Wait then sleeps for the full
        // timeout again.
        con_mFd = -1;
        return ran;
    }
    con_mLen += size_t(got);
    return con_RunLines();
}

// --- The event source -------------------------------------------------------

static EventSource* con_mInner = nullptr;

// The overlay key toggles the overlay and goes no further.
static void con_Filter(InputEvent* ev)
{
    // Press and release are both swallowed, so the game never sees a release without its press.
    // The event is blanked rather than dropped because the inner source has already reported one.
    if ((ev->type == EVT_KEYDOWN || ev->type == EVT_KEYUP) && ev->code == CONSOLE_KEY) {
        if (ev->type == EVT_KEYDOWN) {
            debug_mOverlay = !debug_mOverlay;
            input_Invalidate();
        }
        *ev = InputEvent{};
        ev->type = EVT_OTHER;
    }
}

// A command that ran comes back as an event the wait passes over: the wait
// goes round, shows what changed and, after a nudge, ends.
static int con_Ran(InputEvent* ev)
{
    *ev = InputEvent{};
    ev->type = EVT_OTHER;
    return 1;
}

// Commands come before the display's events. When one ran, the inner source is not asked, so its
// event stays there for the next call.
static int con_Poll(InputEvent* ev)
{
    if (con_Read())
        return con_Ran(ev);
    if (!con_mInner || !con_mInner->poll || !con_mInner->poll(ev))
        return 0;
    con_Filter(ev);
    return 1;
}

// A return of 0 can mean that just a slice has passed: with a timeout of 400 it may come after 50
// ms. The caller has to keep its own deadline and call again.
static int con_Wait(InputEvent* ev, int timeout)
{
    if (con_Poll(ev))
        return 1;
    // While standard input is open the display's wait sleeps in slices (a
    // virtual clock does not sleep at all), and the input is read between.
    int slice = timeout;
    if (con_mFd >= 0 && !clock_IsVirtual() && (timeout < 0 || timeout > CONSOLE_SLICE_MS))
        slice = CONSOLE_SLICE_MS;
    if (con_mInner && con_mInner->wait && con_mInner->wait(ev, slice)) {
        con_Filter(ev);
        return 1;
    }
    // Lines that arrived during the sleep are picked up now rather than at the next call.
    return con_Read() ? con_Ran(ev) : 0;
}

static EventSource con_mSource = {con_Poll, con_Wait};

void console_Start(int fd)
{
    con_mFd = fd;
    con_mLen = 0;
    con_mSkipping = false;
    // A second start only changes the descriptor. Without this test con_mInner would point to the
    // console's own source, and con_Poll would call itself without end.
    if (evt_mSource != &con_mSource) {
        con_mInner = evt_mSource;
        evt_mSource = &con_mSource;
    }
}

void console_Stop()
{
    if (evt_mSource == &con_mSource)
        evt_mSource = con_mInner;
    con_mInner = nullptr;
    con_mFd = -1;
    con_mLen = 0;
}
