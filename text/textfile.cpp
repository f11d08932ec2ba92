// Text files read from the game data.
#include "text/textfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/log.h"
#include "data/pack.h"

// Room of a fresh loaded file; the array grows when a file has more lines.
static constexpr size_t text_mInitialSlots = 255;
static constexpr size_t text_mMaxFileSize = 64u << 20;

TextFile text_FromBytes(const char* bytes, size_t size)
{
    size_t slots = text_mInitialSlots;
    TextFile text = static_cast<TextFile>(std::calloc(slots, sizeof(char*)));
    if (!text) {
        GLogging(LOG_ERR, "TXT! Cannot allocate text array.\n");
        return nullptr;
    }
    size_t n = 0;
    size_t pos = 0;
    while (pos < size) {
        // One line: up to and including its line end, at most 255 bytes.
        size_t len = 0;
        while (pos + len < size && len < TEXT_LINE - 1) {
            if (bytes[pos + len++] == '\n')
                break;
        }
        if (n + 1 >= slots) {
            size_t more = slots * 2;
            TextFile grown = static_cast<TextFile>(std::realloc(text, more * sizeof(char*)));
            if (!grown) {
                GLogging(LOG_ERR, "TXT! Cannot allocate text array.\n");
                FreeTextFile(text);
                return nullptr;
            }
            std::memset(grown + slots, 0, (more - slots) * sizeof(char*));
            text = grown;
            slots = more;
        }
        char* line = static_cast<char*>(std::malloc(TEXT_LINE));
        if (!line) {
            GLogging(LOG_ERR, "TXT! Cannot allocate text buffer.\n");
            FreeTextFile(text);
            return nullptr;
        }
        std::memcpy(line, bytes + pos, len);
        line[len] = 0;
        text[n++] = line;
        pos += len;
    }
    return text;
}

TextFile LoadTextFile(const char* path)
{
    struct Closer {
        void operator()(PackFile* pf) const { PackFileClose(pf); }
    };
    std::unique_ptr<PackFile, Closer> pf(PackFileOpen("gamedata.idx", path));
    if (!pf) {
        GLogging(LOG_ERR, "TXT! Cannot open file '%s'.\n", path);
        return nullptr;
    }
    // The whole entry, never past its end; the last line is kept even
    // without a line end.
    std::vector<uint8_t> bytes;
    if (!PackFileReadAll(pf.get(), &bytes, text_mMaxFileSize)) {
        GLogging(LOG_ERR, "TXT! File '%s' is too large for a text file.\n", path);
        return nullptr;
    }
    return text_FromBytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
