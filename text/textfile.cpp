// Text files in memory: loading, allocating, clearing and freeing.
#include "text/textfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "data/pack.h"
#include "engine/log.h"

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
