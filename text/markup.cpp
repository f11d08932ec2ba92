// The at-sign markup of spoken lines: "@." a colon, "@@" an at sign,
// "@$name@" the line's voice file; an at sign before anything else is dropped.
#include <cstring>

#include "text/textfile.h"

int text_Markup(const char* line, char* out, char* voice)
{
    size_t o = 0;
    voice[0] = 0;
    for (size_t i = 0; line[i];) {
        if (line[i] != '@') {
            if (o < size_t(TEXT_LINE - 1))
                out[o++] = line[i];
            i++;
            continue;
        }
        // Each check looks at the character after the current position,
        // which the one before may have moved.
        if (line[i + 1] == '.') {
            if (o < size_t(TEXT_LINE - 1))
                out[o++] = ':';
            i++;
        }
        if (line[i + 1] == '@') {
            if (o < size_t(TEXT_LINE - 1))
                out[o++] = '@';
            i++;
        }
        if (line[i + 1] == '$') {
            const char* name = line + i + 2;
            const char* end = std::strchr(name, '@');
            if (!end) {
                out[o] = 0;
                return 0;
            }
            size_t n = size_t(end - name);
            if (n > size_t(TEXT_LINE - 1))
                n = TEXT_LINE - 1;
            std::memcpy(voice, name, n);
            voice[n] = 0;
            i = size_t(end - line);
        }
        i++;
    }
    out[o] = 0;
    return 1;
}
