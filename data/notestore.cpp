// The notebook file: notes read one at a time, added at the end and
// replaced in place through a temporary file.
#include "data/notestore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/safefile.h"
#include "data/mailstore.h"
#include "data/savegame.h"

static constexpr size_t nb_mHeaderLen = 9; // "[NBENTRY]"

// Reads one piece of at most 255 characters into buf (zero-terminated; len
// counts every byte, zero bytes included, so that copies are exact).
// keepLast: also return a last line without a line end (when copying, so
// that nothing is dropped).
static int nb_Piece(FILE* f, char* buf, size_t* len, bool keepLast = false)
{
    *len = 0;
    buf[0] = 0;
    if (!f)
        return 0;  // a missing file reads as an empty one
    size_t n = 0;
    int c = 0;
    while (n < size_t(TEXT_LINE - 1) && (c = std::fgetc(f)) != EOF) {
        buf[n++] = char(c);
        if (c == '\n')
            break;
    }
    buf[n] = 0;
    *len = n;
    if (n == 0)
        return 0;
    return keepLast || buf[n - 1] == '\n' || c != EOF;
}

static int nb_ReadLine(FILE* f, char* buf)
{
    size_t len;
    return nb_Piece(f, buf, &len);
}

static int nb_IsHeader(const char* line)
{
    return std::strncmp(line, NOTEBOOK_HEADER, nb_mHeaderLen) == 0;
}

int NoteBook_GetNum()
{
    FILE* f = safe_OpenRead(NOTEBOOK_FILE, "NBK!");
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
    FILE* f = safe_OpenRead(NOTEBOOK_FILE, "NBK!");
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
    text_ChompLine(line);
    if (title)
        std::snprintf(title, NOTEBOOK_TITLE, "%.*s", NOTEBOOK_TITLE - 1, line + nb_mHeaderLen);
    TextFile text = AllocTextFile(NOTEBOOK_MAX_LINES);
    if (!text) {
        std::fclose(f);
        return nullptr;
    }
    int count = 0;
    while (count < NOTEBOOK_MAX_LINES && nb_ReadLine(f, line) && !nb_IsHeader(line)) {
        text_ChompLine(line);
        std::memcpy(text[count], line, std::strlen(line) + 1);
        ++count;
    }
    std::fclose(f);
    if (lines)
        *lines = count;
    return text;
}

// Writes a piece, remembering whether the output now ends with a line end.
static void nb_Put(FILE* out, const char* s, size_t n, bool* atLineStart)
{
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
    // A missing notebook reads as an empty one; anything else that cannot
    // be read (a special file, one past the size limit) is not replaced.
    FILE* in = safe_OpenReadMax(NOTEBOOK_FILE, "NBK!", SAVE_COMPANION_MAX);
    if (!in && errno != ENOENT) {
        GLogging(LOG_MSG, "NBK! Cannot open %s\n", NOTEBOOK_FILE);
        return 0;
    }
    SafeFile tmp;
    FILE* out = safe_Begin(&tmp, NOTEBOOK_FILE, "NBK!", NOTEBOOK_TEMP);
    if (!out) {
        GLogging(LOG_MSG, "NBK! Cannot open %s\n", NOTEBOOK_TEMP);
        if (in)
            std::fclose(in);
        return 0;
    }

    char line[TEXT_LINE];
    size_t len = 0;
    bool atLineStart = true;
    int found = n == -1;
    // The notes before the one replaced (all of them for a new note), and
    // its header line.
    for (int h = 0; (n == -1 || !found) && nb_Piece(in, line, &len, true);) {
        nb_Put(out, line, len, &atLineStart);
        if (nb_IsHeader(line) && h++ == n)
            found = 1;
    }
    if (!found) {
        // Text for a note that does not exist would join the last note.
        if (in)
            std::fclose(in);
        GLogging(LOG_MSG, "NBK! Entry %i not found\n", n);
        return 0;
    }
    if (!atLineStart)
        std::fputc('\n', out);
    bool nextHeader = false;
    if (n == -1) {
        std::fprintf(out, "%s%s\n", NOTEBOOK_HEADER, NOTEBOOK_NEWTITLE);
    } else {
        while (nb_Piece(in, line, &len, true))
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
        std::fwrite(line, 1, len, out);
        char block[4096];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, in)) > 0)
            std::fwrite(block, 1, got, out);
    }
    int ok = !in || !std::ferror(in);
    if (in)
        std::fclose(in);
    // Renamed over the old file: at every moment one complete notebook exists.
    if (!ok || !safe_Commit(&tmp, "NBK!")) {
        GLogging(LOG_ERR, "NBK! Cannot write %s; the notebook is unchanged.\n", NOTEBOOK_TEMP);
        return 0;
    }
    return 1;
}
