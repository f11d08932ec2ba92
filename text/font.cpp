// ZFON bitmap fonts: loading, selection, measuring and drawing.
#include "text/font.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/endian.h"
#include "base/log.h"
#include "data/pack.h"

// Slots 0 to nFonts - 1 own the loaded fonts; CurFontInfo only points at one of them.
std::array<FontInfo*, FONT_MAX> aFontInfo{};
int nFonts = 0;
FontInfo* CurFontInfo = nullptr;

// A font file larger than this is not a font file.
static constexpr size_t font_mMaxFileSize = 64u << 20;

// Must match the range font_LoadOne checks: a glyph outside it has never been tested against the
// data block.
static bool font_Drawable(unsigned char c) { return c >= 32 && c <= 127; }

static void font_Free(FontInfo* font)
{
    if (font) {
        std::free(font->data);
        std::free(font);
    }
}

// Parses one font record at off; on success the new font is appended.
static int font_LoadOne(const uint8_t* bytes, size_t size, size_t off, int index, const char* name)
{
    // off is compared first so that size - off cannot wrap around.
    if (off > size || size - off < size_t(FONT_RECORD_SIZE)) {
        GLogging(LOG_ERR, "FON! Font %i of '%s' lies outside the file\n", index, name);
        return 0;
    }
    const uint8_t* rec = bytes + off;
    // Zeroed memory leaves data null, so the error paths below can call font_Free before the block
    // exists.
    FontInfo* font = static_cast<FontInfo*>(std::calloc(1, sizeof(FontInfo)));
    if (!font) {
        GLogging(LOG_ERR, "FON! Unable to allocate fontinfo buffer\n");
        return 0;
    }
    std::memcpy(font->name, rec, sizeof font->name);
    // Names are compared with strcmp, so a name filling all 16 bytes is cut to 15 and terminated.
    font->name[sizeof font->name - 1] = 0;
    font->dataSize = le_Get32(rec + 16);
    font->height = le_Get16(rec + 22);
    // The glyph table follows 24 bytes of fields, and 24 + 256 * 8 is the record size of 2072.
    for (int c = 0; c < 256; c++) {
        const uint8_t* g = rec + 24 + c * 8;
        font->glyph[c].reserved = le_Get16(g);
        font->glyph[c].width = le_Get16(g + 2);
        font->glyph[c].offset = le_Get32(g + 4);
    }
    size_t dataOff = off + FONT_RECORD_SIZE;
    // Compares with what is left after the record instead of adding, so a huge declared size
    // cannot overflow the sum.
    if (font->dataSize > size - dataOff) {
        GLogging(LOG_ERR, "FON! Glyph data of font '%s' in '%s' runs past the end of the file\n", font->name, name);
        font_Free(font);
        return 0;
    }
    // Only the drawable glyphs are ever read; each must lie inside the block.
    for (int c = 32; c <= 127; c++) {
        const GlyphEntry& g = font->glyph[c];
        // An empty glyph may have any offset, because font_Draw skips it as well.
        if (g.width == 0)
            continue;
        // Rows are padded to whole bytes: a glyph 9 wide in a font 12 high takes 2 * 12 = 24
        // bytes, so at offset 100 it needs 124. The sum is 64-bit because a large offset could
        // wrap in 32.
        uint64_t need = uint64_t(g.offset) + uint64_t((g.width + 7) / 8) * font->height;
        if (need > font->dataSize) {
            GLogging(LOG_ERR, "FON! Glyph %i of font '%s' in '%s' lies outside its data\n", c, font->name, name);
            font_Free(font);
            return 0;
        }
    }
    // malloc(0) may return null, which would look like a failed allocation, so a font without data
    // gets one byte.
    font->data = static_cast<uint8_t*>(std::malloc(font->dataSize ? font->dataSize : 1));
    if (!font->data) {
        GLogging(LOG_ERR, "FON! Unable to allocate data buffer\n");
        font_Free(font);
        return 0;
    }
    std::memcpy(font->data, bytes + dataOff, font->dataSize);
    // Only a fully checked font is appended. The slot is free because font_LoadMemory has already
    // compared the file's count with FONT_MAX.
    aFontInfo[nFonts++] = font;
    return 1;
}

// Checks the header, then appends the fonts in file order. A bad record ends the load with 0, but
// fonts appended before it stay loaded.
int font_LoadMemory(const uint8_t* bytes, size_t size, const char* name)
{
    if (size < 4 || std::memcmp(bytes, "ZFON", 4) != 0) {
        GLogging(LOG_ERR, "FON! No ZFON format in '%s'\n", name);
        return 0;
    }
    if (size < size_t(FONT_HEADER_SIZE)) {
        GLogging(LOG_ERR, "FON! Font file '%s' is truncated\n", name);
        return 0;
    }
    int count = le_Get16(bytes + 4);
    // The limit also keeps the offset reads inside the header: for the eighth font they use bytes
    // 20 and 21 of 22.
    if (count > FONT_FILE_MAX) {
        GLogging(LOG_ERR, "FON! '%s' declares %i fonts, at most %i are allowed\n", name, count, FONT_FILE_MAX);
        return 0;
    }
    // Room is checked for the whole file up front: with 4 loaded, a file of 8 is refused before
    // any of its fonts is parsed.
    if (nFonts + count > FONT_MAX) {
        GLogging(LOG_ERR, "FON! No room for the %i font(s) of '%s': %i of %i loaded\n", count, name, nFonts, FONT_MAX);
        return 0;
    }
    for (int i = 0; i < count; i++) {
        if (!font_LoadOne(bytes, size, le_Get16(bytes + 6 + 2 * i), i, name))
            return 0;
    }
    GLogging(LOG_MSG, "FON! %i font(s) loaded from %s\n", count, name);
    return 1;
}

int LoadFont(const char* path)
{
    struct Closer {
        void operator()(PackFile* pf) const { PackFileClose(pf); }
    };
    // The smart pointer closes the entry on every return below.
    std::unique_ptr<PackFile, Closer> pf(PackFileOpen("gamedata.idx", path));
    if (!pf) {
        GLogging(LOG_ERR, "FON! Unable to open fontfile '%s' in Pack %s\n", path, "gamedata.idx");
        return 0;
    }
    // Read the entry whole, never past its end; offsets are then checked
    // against what was really there.
    std::vector<uint8_t> bytes;
    if (!PackFileReadAll(pf.get(), &bytes, font_mMaxFileSize)) {
        GLogging(LOG_ERR, "FON! Font file '%s' is too large\n", path);
        return 0;
    }
    // The buffer can go after this call, since font_LoadOne copies the glyph data it keeps.
    return font_LoadMemory(bytes.data(), bytes.size(), path);
}

// The first font with that name wins; if none matches, the current font stays selected.
int SetFont(const char* name)
{
    for (int i = 0; i < nFonts; i++) {
        if (aFontInfo[i] && std::strcmp(aFontInfo[i]->name, name) == 0) {
            CurFontInfo = aFontInfo[i];
            GLogging(LOG_MSG, "FON! SetFont: %s%s loaded.\n", name, "");
            return 1;
        }
    }
    GLogging(LOG_MSG, "FON! SetFont: %s%s loaded.\n", name, " not");
    return 0;
}

void FreeFonts()
{
    for (int i = 0; i < nFonts; i++) {
        font_Free(aFontInfo[i]);
        aFontInfo[i] = nullptr;
    }
    nFonts = 0;
    // The selected font has just been freed, so the pointer must not outlive it.
    CurFontInfo = nullptr;
}

int GetFontHeight() { return CurFontInfo ? CurFontInfo->height : 0; }

// A negative count measures the whole string. Characters that are not drawable add no width but do
// use up count, and the sum equals the distance font_Draw moves its pen.
int GetStringWidth(const char* text, int count)
{
    if (!CurFontInfo || !text)
        return 0;
    int w = 0;
    for (int i = 0; text[i] && (count < 0 || i < count); i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (font_Drawable(c))
            w += CurFontInfo->glyph[c].width;
    }
    return w;
}

// Clips the rows once for the whole string and the columns for each glyph, so the inner loop needs
// no bounds tests. The page must hold clipH rows of pitch pixels.
void font_Draw(int x, int y, int colour, const char* text, GfxPage* page, int pitch, int clipW, int clipH)
{
    const FontInfo* font = CurFontInfo;
    if (!font || !text || !page)
        return;
    const B16 pixel = B16(colour & 0xffff);
    const int h = font->height;
    // Rows of the glyphs that fall inside the page.
    int r0 = y < 0 ? -y : 0;
    // With h = 12, y = -3 draws rows 3 to 11, and y = clipH - 5 draws rows 0 to 4. Text wholly
    // above or below leaves r0 >= r1 and draws nothing.
    int r1 = h;
    if (y + r1 > clipH)
        r1 = clipH - y;
    long penX = x;
    for (const char* p = text; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!font_Drawable(c))
            continue;
        const GlyphEntry& g = font->glyph[c];
        const int w = g.width;
        if (w == 0)
            continue;
        if (penX >= clipW)
            break;  // everything further right is outside too
        // A glyph wholly left of the page is not drawn but still advances the pen.
        if (penX + w > 0 && r0 < r1) {
            const int k0 = penX < 0 ? int(-penX) : 0;
            // With clipW = 320, an 8-pixel glyph at 316 stops at column 4; one at -3 starts at
            // column 3.
            const int k1 = penX + w > clipW ? int(clipW - penX) : w;
            const int stride = (w + 7) / 8;
            const uint8_t* bits = font->data + g.offset;
            for (int r = r0; r < r1; r++) {
                const uint8_t* row = bits + size_t(r) * stride;
                B16* dst = page + size_t(y + r) * pitch;
                for (int k = k0; k < k1; k++) {
                    // The leftmost pixel is the highest bit: column 10 is bit 0x20 of byte 1.
                    // Clear bits leave the page as it was, so text has no background box.
                    if (row[k >> 3] & (0x80 >> (k & 7)))
                        dst[penX + k] = pixel;
                }
            }
        }
        penX += w;
    }
}

// The page must have the full size gfx reports, as its width is used as both pitch and right edge.
void WriteString(int x, int y, int colour, const char* text, GfxPage* page)
{
    // Rows are a page's width apart; nothing is written outside the page.
    const int w = gfx_GetXSize(), h = gfx_GetYSize();
    font_Draw(x, y, colour, text, page, w, w, h);
}

void WriteTextPage(int x, int y, const char* text, GfxPage* page)
{
    // Outline in B16 1 (not 0, which is transparent), then the white face.
    WriteString(x, y + 1, 1, text, page);
    WriteString(x, y - 1, 1, text, page);
    WriteString(x + 1, y, 1, text, page);
    WriteString(x - 1, y, 1, text, page);
    // The face comes last because it overlaps the four shifted copies; drawn earlier, it would be
    // partly covered by them.
    WriteString(x, y, 65535, text, page);
}

// x is the middle of the text: a width of 101 at x = 160 starts at 110. y is moved up by a fixed 6
// rows, whatever the font height.
void CenterTextPage(int x, int y, const char* text, GfxPage* page)
{
    int w = GetStringWidth(text, -1);
    WriteTextPage(x - w / 2, y - 6, text, page);
}
