/*
 * Builds, empties and frees arrays of fixed-size line buffers whose length is stored nowhere: the
 * null after the last line is what clearing and freeing stop at.
 */
#include "base/textfile.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/log.h"

TextFile AllocTextFile(int n)
{
    if (n < 0) {
        GLogging(LOG_ERR, "TXT! Cannot allocate text array.\n");
        return nullptr;
    }
    TextFile text = static_cast<TextFile>(std::calloc(size_t(n) + 1, sizeof(char*)));
    if (!text) {
        GLogging(LOG_ERR, "TXT! Cannot allocate text array.\n");
        return nullptr;
    }
    for (int i = 0; i < n; i++) {
        // Zeroed, so a fresh line reads as empty.
        text[i] = static_cast<char*>(std::calloc(1, TEXT_LINE));
        if (!text[i]) {
            GLogging(LOG_ERR, "TXT! Cannot allocate text buffer.\n");
            FreeTextFile(text);
            return nullptr;
        }
    }
    return text;
}

void ClearTextFile(TextFile text)
{
    if (!text)
        return;
    for (size_t i = 0; text[i]; i++)
        text[i][0] = 0;
}

void FreeTextFile(TextFile text)
{
    if (!text)
        return;
    for (size_t i = 0; text[i]; i++)
        std::free(text[i]);
    std::free(text);
}

void text_ChompLine(char* s)
{
    size_t n = std::strlen(s);
    // Takes off a whole run of line-end characters; an empty string stops at n = 0.
    while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r'))
        s[--n] = 0;
}
