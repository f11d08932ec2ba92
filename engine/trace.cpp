/*
 * Follows script records as they fire. trace_Begin pushes a firing on a small stack and trace_End
 * pops it and writes its line, so the two must pair up, and a nested firing's line comes before
 * that of the record around it. Coverage works apart from the trace: trace_Loaded enters a
 * script's records with zero, trace_Begin counts them, and trace_Finish writes the totals after
 * closing what is still open.
 */
#include "engine/trace.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "base/flowdata.h"
#include "base/log.h"
#include "base/safefile.h"

int trace_mOn = 0;

static std::string trace_mCoverFile;
// Script, record line, times fired.
static std::map<std::string, std::map<int, unsigned long>> trace_mCounts;

// Firings under way, innermost last: a dialogue's entries fire inside the
// place record that started it. Deeper nesting than the table holds (it
// would take dialogues started inside one another past their limit) is
// counted but not written.
struct TraceFiring {
    char script[256];
    int line;
    char what[320];  // action, argument, sound as the line shows them
    bool shown;      // the trace was on when it began
};
constexpr int TRACE_DEPTH = 32;
static std::array<TraceFiring, TRACE_DEPTH> trace_mStack;
static int trace_mDepth = 0;

static void trace_Line(const char* text)
{
    // Passed through "%s" so that a percent sign in script text is not taken as a format.
    GLogging(LOG_MSG, "TRC! %s\n", text);
    std::fprintf(stderr, "TRC! %s\n", text);
    std::fflush(stderr);
}

int trace_Firing() { return trace_mDepth; }

void trace_SetCoverage(const char* path) { trace_mCoverFile = path ? path : ""; }
int trace_Covering() { return trace_mCoverFile.empty() ? 0 : 1; }

void trace_Loaded(const char* script, const int* lines, int n, int dialogue)
{
    if (trace_mOn && dialogue) {
        char text[320];
        std::snprintf(text, sizeof text, "dialogue %s, %d records", script, n);
        trace_Line(text);
    }
    if (!trace_Covering() || !lines)
        return;
    auto& counts = trace_mCounts[script];
    // try_emplace keeps an existing count, so loading a script a second time does not reset it.
    for (int i = 0; i < n; ++i)
        counts.try_emplace(lines[i], 0);
}

void trace_Enter(const char* place, const char* previous, int records)
{
    if (!trace_mOn)
        return;
    char text[600];
    std::snprintf(text, sizeof text, "enter %s (from %s), %d records", place, previous && previous[0] ? previous : "-",
                  records);
    trace_Line(text);
}

void trace_Begin(const char* script, int line, const char* action, const char* argument, const char* sound)
{
    if (trace_Covering())
        ++trace_mCounts[script][line];
    // Raised even with the trace off, since trace_Firing relies on it. The first firing gets index
    // 0; the 33rd nested one gets 32, past the table, and takes up no entry.
    const int depth = trace_mDepth++;
    if (depth >= TRACE_DEPTH)
        return;
    TraceFiring& f = trace_mStack[size_t(depth)];
    // Fixed for the whole firing: switching the trace on midway must not make trace_End print an
    // entry whose text was never filled.
    f.shown = trace_mOn != 0;
    if (!f.shown)
        return;
    std::snprintf(f.script, sizeof f.script, "%s", script);
    f.line = line;
    // Action "say", argument "hello" and sound "hi" give "say hello, sound hi".
    std::snprintf(f.what, sizeof f.what, "%s%s%s%s%s", action[0] ? action : "(no action)", argument[0] ? " " : "",
                  argument, sound && sound[0] ? ", sound " : "", sound ? sound : "");
}

// The assignments as applied: "V=K" sets, "V+=K (now N)" adds. The empty
// assignment field (variable 0 set to 0) says nothing.
static std::string trace_Assignments(const uint16_t* setVar, const int32_t* setValue)
{
    std::string out;
    const int count = setVar[255] > 255 ? 255 : setVar[255];
    for (int i = 0; i < count; ++i) {
        const uint16_t v = setVar[i];
        const uint32_t value = uint32_t(setValue[i]);
        const int k = int(value & 0xFF);
        char one[64];
        // With a mark, as in 0x00010003 for variable 12, the text is "12+=3 (now N)". N is read
        // from FlowData here, so the assignments must have been applied before trace_End is
        // called.
        if (value >> 16)
            std::snprintf(one, sizeof one, "%u+=%d (now %d)", unsigned(v), k, int(FlowData[v]));
        else if (v == 0 && k == 0)
            continue;
        else
            std::snprintf(one, sizeof one, "%u=%d", unsigned(v), k);
        out += out.empty() ? "" : " ";
        out += one;
    }
    return out;
}

static void trace_Write(const TraceFiring& f, const char* outcome, const std::string& rest)
{
    std::string text = std::string(f.script) + ":" + std::to_string(f.line) + ": " + f.what + " -> " + outcome;
    if (!rest.empty())
        text += ", " + rest;
    trace_Line(text.c_str());
}

void trace_End(int result, const uint16_t* setVar, const int32_t* setValue, const char* note)
{
    // An end without a begin, such as after trace_Reset, is ignored rather than taking the depth
    // below zero.
    if (trace_mDepth == 0)
        return;
    const int depth = --trace_mDepth;
    if (depth >= TRACE_DEPTH || !trace_mStack[size_t(depth)].shown)
        return;
    std::string rest = note ? note : "";
    if (result == 0 && setVar && setValue) {
        std::string set = trace_Assignments(setVar, setValue);
        if (!set.empty())
            rest += (rest.empty() ? "set " : ", set ") + set;
    }
    trace_Write(trace_mStack[size_t(depth)], result == 0 ? "stay" : result > 0 ? "leave" : "error", rest);
}

int trace_Finish()
{
    while (trace_mDepth > 0) {
        const int depth = --trace_mDepth;
        if (depth < TRACE_DEPTH && trace_mStack[size_t(depth)].shown)
            trace_Write(trace_mStack[size_t(depth)], "the game ended during the action", "");
    }
    if (!trace_Covering())
        return 1;
    SafeFile sf;
    FILE* f = safe_Begin(&sf, trace_mCoverFile.c_str(), "TRC! Coverage:");
    if (f) {
        // Both maps are sorted, so lines come out by script name, then line number; a loaded
        // record that did not fire shows 0.
        for (const auto& [script, lines] : trace_mCounts)
            for (const auto& [line, n] : lines)
                std::fprintf(f, "%s:%d: %lu\n", script.c_str(), line, n);
        // Success returns from here, so a failed begin and a failed commit both reach the one
        // error message.
        if (safe_Commit(&sf, "TRC! Coverage:")) {
            GLogging(LOG_MSG, "TRC! Coverage written to %s\n", trace_mCoverFile.c_str());
            return 1;
        }
    }
    GLogging(LOG_ERR, "TRC! Cannot write the coverage file '%s'.\n", trace_mCoverFile.c_str());
    std::fprintf(stderr, "tarvel: cannot write the coverage file '%s' (see tarvel.log)\n", trace_mCoverFile.c_str());
    return 0;
}

void trace_Reset()
{
    trace_mCounts.clear();
    trace_mDepth = 0;
}
