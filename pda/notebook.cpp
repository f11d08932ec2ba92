#include "pda/notebook.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "engine/log.h"
#include "pda/mailbox.h"

static constexpr size_t nb_mHeaderLen = 9; // "[NBENTRY]"

// Reads one piece of at most 255 characters. keepLast: also return a last
// line without a line end (when copying, so that nothing is dropped).
static int nb_ReadLine(FILE* f, char* buf, bool keepLast = false)
{
    if (!std::fgets(buf, TEXT_LINE, f))
        return 0;
    if (!keepLast && !std::strchr(buf, '\n') && std::feof(f))
        return 0;
    return 1;
}

static int nb_IsHeader(const char* line)
{
    return std::strncmp(line, NOTEBOOK_HEADER, nb_mHeaderLen) == 0;
}

static void nb_Chomp(char* s)
{
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r'))
        s[--n] = 0;
}

int NoteBook_GetNum()
{
    FILE* f = std::fopen(NOTEBOOK_FILE, "r");
    if (!f)
        return 0;
    char line[TEXT_LINE];
    int n = 0;
    while (nb_ReadLine(f, line))
        n += nb_IsHeader(line);
    std::fclose(f);
    return n;
}

TextFile NoteBook_GetEntry(int n, char* title, int* lines)
{
    if (lines)
        *lines = 0;
    FILE* f = std::fopen(NOTEBOOK_FILE, "r");
    if (!f) {
        GLogging(LOG_MSG, "NBK! Cannot open %s\n", NOTEBOOK_FILE);
        return nullptr;
    }
    char line[TEXT_LINE];
    int found = 0;
    for (int h = 0; !found && nb_ReadLine(f, line);)
        if (nb_IsHeader(line) && h++ == n)
            found = 1;
    if (!found) {
        std::fclose(f);
        GLogging(LOG_MSG, "NBK! Entry %i not found\n", n);
        return nullptr;
    }
    nb_Chomp(line);
    if (title)
        std::snprintf(title, NOTEBOOK_TITLE, "%s", line + nb_mHeaderLen);
    TextFile text = AllocTextFile(NOTEBOOK_MAX_LINES);
    if (!text) {
        std::fclose(f);
        return nullptr;
    }
    int count = 0;
    while (count < NOTEBOOK_MAX_LINES && nb_ReadLine(f, line) && !nb_IsHeader(line)) {
        nb_Chomp(line);
        std::memcpy(text[count], line, std::strlen(line) + 1);
        ++count;
    }
    std::fclose(f);
    if (lines)
        *lines = count;
    return text;
}

// Writes s, remembering whether the output now ends with a line end.
static void nb_Put(FILE* out, const char* s, bool* atLineStart)
{
    size_t n = std::strlen(s);
    if (n == 0)
        return;
    std::fwrite(s, 1, n, out);
    *atLineStart = s[n - 1] == '\n';
}

int NoteBook_SaveEntry(int n, TextFile lines)
{
    if (n < -1) {
        GLogging(LOG_MSG, "NBK! Entry %i not found\n", n);
        return 0;
    }
    FILE* in = std::fopen(NOTEBOOK_FILE, "r");
    if (!in) {
        FILE* made = std::fopen(NOTEBOOK_FILE, "w");
        if (!made) {
            GLogging(LOG_MSG, "NBK! Cannot create %s\n", NOTEBOOK_FILE);
            return 0;
        }
        std::fclose(made);
        in = std::fopen(NOTEBOOK_FILE, "r");
        if (!in) {
            GLogging(LOG_MSG, "NBK! Cannot open %s\n", NOTEBOOK_FILE);
            return 0;
        }
    }
    FILE* out = std::fopen(NOTEBOOK_TEMP, "w");
    if (!out) {
        GLogging(LOG_MSG, "NBK! Cannot open %s\n", NOTEBOOK_TEMP);
        std::fclose(in);
        return 0;
    }

    char line[TEXT_LINE];
    bool atLineStart = true;
    int found = n == -1;
    // The notes before the one replaced (all of them for a new note), and
    // its header line.
    for (int h = 0; (n == -1 || !found) && nb_ReadLine(in, line, true);) {
        nb_Put(out, line, &atLineStart);
        if (nb_IsHeader(line) && h++ == n)
            found = 1;
    }
    if (!found) {
        // Text for a note that does not exist would join the last note.
        std::fclose(in);
        std::fclose(out);
        std::remove(NOTEBOOK_TEMP);
        GLogging(LOG_MSG, "NBK! Entry %i not found\n", n);
        return 0;
    }
    if (!atLineStart)
        std::fputc('\n', out);
    bool nextHeader = false;
    if (n == -1) {
        std::fprintf(out, "%s%s\n", NOTEBOOK_HEADER, NOTEBOOK_NEWTITLE);
    } else {
        while (nb_ReadLine(in, line, true))
            if (nb_IsHeader(line)) {
                nextHeader = true;
                break;
            }
    }
    int used = mail_UsedLines(lines, NOTEBOOK_MAX_LINES);
    for (int i = 0; i < used; i++) {
        std::fputs(lines[i], out);
        if (!std::strchr(lines[i], '\n'))
            std::fputc('\n', out);
    }
    if (nextHeader) {
        std::fputs(line, out);
        char block[4096];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, in)) > 0)
            std::fwrite(block, 1, got, out);
    }
    int ok = !std::ferror(in) && !std::ferror(out) && std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
    std::fclose(in);
    if (std::fclose(out) != 0)
        ok = 0;
    // Renamed over the old file: at every moment one complete notebook exists.
    if (!ok || std::rename(NOTEBOOK_TEMP, NOTEBOOK_FILE) != 0) {
        GLogging(LOG_ERR, "NBK! Cannot write %s: %s; the notebook is unchanged.\n", NOTEBOOK_TEMP,
                 std::strerror(errno));
        std::remove(NOTEBOOK_TEMP);
        return 0;
    }
    return 1;
}
