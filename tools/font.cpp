// tarvelkit font: compiles outline or bitmap fonts into one ZFON file, and
// shows a text rendered by the engine's own font loader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/log.h"
#include "text/font.h"
#include "tools/kit.h"

#ifdef TARVELKIT_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

void FontUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: tarvelkit font build SRC --name NAME --size PX [SRC --name NAME --size PX]... -o FILE.fnt\n"
                 "       tarvelkit font show FILE.fnt NAME TEXT\n"
                 "\n"
                 "build  renders each SRC (TTF, OTF, BDF or PCF) at PX pixels per em (bitmap fonts:\n"
                 "       the nearest size they have), one bit per pixel, and writes them as the\n"
                 "       named fonts of one ZFON file (at most %d fonts, names of at most 15\n"
                 "       characters, compared case-sensitively by the engine). The font's line\n"
                 "       height is the face's ascender plus descender (about 1.2 x PX).\n"
                 "       Characters 32 to 126 are rendered; others are not drawn by the engine.\n"
                 "show   prints TEXT drawn with font NAME of FILE.fnt as '#' and ' '.\n",
                 FONT_FILE_MAX);
}

// The engine's log lines of a command, printed on stderr only when it fails.
std::string gFontLog;
void FontLogHook(const char* text) { gFontLog += text; }

// Empties the buffer before setting the hook, so the text printed on a failure belongs to the load
// that follows. The hook stays set until GLogHook is changed again.
void QuietEngineLog()
{
    InitGLog("");
    gFontLog.clear();
    GLogHook = FontLogHook;
}

// Appends to out without clearing it, so callers pass an empty vector. An empty file is a success
// that adds nothing.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    uint8_t chunk[16384];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart and has
    // to be asked before the file is closed.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int FontShow(int argc, char** argv)
{
    if (argc != 5) {
        FontUsage(stderr);
        return 1;
    }
    const char* file = argv[2];
    const char* name = argv[3];
    const char* text = argv[4];
    QuietEngineLog();
    // Straight from the file, so a game's package index in the current
    // directory does not stand in for it.
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, bytes)) {
        std::fprintf(stderr, "tarvelkit font: cannot read '%s'\n", file);
        return 1;
    }
    if (!font_LoadMemory(bytes.data(), bytes.size(), file)) {
        std::fprintf(stderr, "tarvelkit font: '%s' is not a usable font file\n%s", file, gFontLog.c_str());
        return 1;
    }
    // The measuring and drawing calls below take no font argument, so they depend on the font
    // selected here.
    if (!SetFont(name)) {
        std::fprintf(stderr, "tarvelkit font: no font named '%s' in '%s'; it has:", name, file);
        // The names come from the loaded fonts, so they are listed before FreeFonts.
        for (int i = 0; i < nFonts; i++)
            std::fprintf(stderr, " %s", aFontInfo[i]->name);
        std::fprintf(stderr, "\n");
        FreeFonts();
        return 1;
    }
    const int w = GetStringWidth(text, -1);
    const int h = GetFontHeight();
    // At least one pixel is allocated, so the buffer exists even for a text of zero width. It
    // starts as zeros, and any pixel that is non-zero after drawing prints as '#'.
    std::vector<B16> pixels(size_t(w > 0 ? w : 1) * size_t(h > 0 ? h : 1), 0);
    font_Draw(0, 0, 1, text, pixels.data(), w, w, h);
    for (int y = 0; y < h; y++) {
        std::string row;
        for (int x = 0; x < w; x++)
            row += pixels[size_t(y) * w + x] ? '#' : ' ';
        // Only trailing blanks go; an empty row still prints its newline, so the picture keeps all
        // h lines.
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        std::printf("%s\n", row.c_str());
    }
    FreeFonts();
    return 0;
}

// An empty name or a size of 0 means "not given yet". ParseBuild accepts no source left in that
// state, so RenderFont can count on a name of 1 to 15 characters and a size of 1 to 255.
struct FontSource {
    std::string path;
    std::string name;
    int size = 0;
};

// Parses "SRC --name NAME --size PX ... -o FILE"; false after a message.
bool ParseBuild(int argc, char** argv, std::vector<FontSource>& sources, std::string& output)
{
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not mistake the value for
        // another source. For "--size 16" it returns "16" and parsing goes on after it.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tarvelkit font: %s needs a value\n", what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "-o" || a == "--output") {
            const char* v = value(a.c_str());
            if (!v)
                return false;
            output = v;
        } else if (a == "--name" || a == "--size") {
            // Both options apply to the source named last, so there has to be one. Repeating an
            // option overwrites its earlier value.
            if (sources.empty()) {
                std::fprintf(stderr, "tarvelkit font: %s must follow a source font\n", a.c_str());
                return false;
            }
            const char* v = value(a.c_str());
            if (!v)
                return false;
            if (a == "--name") {
                sources.back().name = v;
            } else {
                char* end = nullptr;
                long px = std::strtol(v, &end, 10);
                // Rejects an empty value, trailing text as in "16px", and numbers out of range. A
                // number too large for long is clamped by strtol and so fails the upper limit too.
                if (!*v || *end || px < 1 || px > 255) {
                    std::fprintf(stderr, "tarvelkit font: size '%s' is not a pixel size from 1 to 255\n", v);
                    return false;
                }
                sources.back().size = int(px);
            }
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "tarvelkit font: unknown option '%s'\n", a.c_str());
            return false;
        } else {
            sources.push_back({a, "", 0});
        }
    }
    if (sources.empty() || output.empty()) {
        FontUsage(stderr);
        return false;
    }
    if (sources.size() > size_t(FONT_FILE_MAX)) {
        std::fprintf(stderr, "tarvelkit font: at most %d fonts fit one file\n", FONT_FILE_MAX);
        return false;
    }
    // Completeness is checked only after all arguments are read, because a source's name and size
    // may come in either order.
    for (size_t i = 0; i < sources.size(); i++) {
        const FontSource& s = sources[i];
        if (s.name.empty() || s.size == 0) {
            std::fprintf(stderr, "tarvelkit font: '%s' needs --name and --size\n", s.path.c_str());
            return false;
        }
        if (s.name.size() > 15) {
            std::fprintf(stderr, "tarvelkit font: name '%s' is longer than 15 characters\n", s.name.c_str());
            return false;
        }
        for (size_t j = 0; j < i; j++) {
            if (sources[j].name == s.name) {
                // The engine would only ever find the first one.
                std::fprintf(stderr, "tarvelkit font: name '%s' is given twice\n", s.name.c_str());
                return false;
            }
        }
    }
    return true;
}

#ifdef TARVELKIT_FREETYPE

// One font record followed by its glyph data, or empty after a message.
std::vector<uint8_t> RenderFont(FT_Library lib, const FontSource& src)
{
    FT_Face face = nullptr;
    if (FT_New_Face(lib, src.path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "tarvelkit font: cannot open font '%s'\n", src.path.c_str());
        return {};
    }
    // Releases the face on each return below. That happens before FontBuild shuts the library
    // down, since this function has returned by then.
    struct FaceGuard {
        FT_Face f;
        ~FaceGuard() { FT_Done_Face(f); }
    } guard{face};
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(src.size)) != 0) {
        // Bitmap fonts (BDF, PCF) offer fixed strikes: take the nearest one.
        if (face->num_fixed_sizes <= 0) {
            std::fprintf(stderr, "tarvelkit font: '%s' cannot be set to %d px\n", src.path.c_str(), src.size);
            return {};
        }
        // Picks the strike with the smallest height difference. The strict comparison keeps the
        // earlier one on a tie: for size 14 with strikes 12 and 16, in that order, 12 is used.
        int best = 0;
        for (int i = 1; i < face->num_fixed_sizes; i++) {
            if (std::abs(face->available_sizes[i].height - src.size) <
                std::abs(face->available_sizes[best].height - src.size))
                best = i;
        }
        if (FT_Select_Size(face, best) != 0) {
            std::fprintf(stderr, "tarvelkit font: '%s' has no usable size\n", src.path.c_str());
            return {};
        }
        std::fprintf(stderr, "tarvelkit font: '%s' has no %d px size; using %d px\n", src.path.c_str(), src.size,
                     face->available_sizes[best].height);
    }
    // FreeType gives these metrics in 64ths of a pixel. The ascender is rounded up and the
    // negative descender down, so the line is not made too short: 950 and -250 become 15 and -4, a
    // height of 19.
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    const int descender = int(face->size->metrics.descender >> 6);  // negative
    const int height = ascender - descender;
    // The height is stored in 16 bits, hence the upper limit.
    if (height <= 0 || height > 65535) {
        std::fprintf(stderr, "tarvelkit font: '%s' gives no usable line height\n", src.path.c_str());
        return {};
    }

    // Record layout as filled here: name in bytes 0 to 15, glyph data size at 16, line height at
    // 22, then from 24 an 8-byte entry per character code. The entry of 'A' (65) starts at 544,
    // with its width at 546 and data offset at 548. Entries left untouched stay zero, which means
    // width 0.
    std::vector<uint8_t> rec(FONT_RECORD_SIZE, 0);
    // The terminator is not copied; with at most 15 characters, the zero fill supplies it.
    std::memcpy(rec.data(), src.name.c_str(), src.name.size());
    le_Put16(&rec[22], uint32_t(height));
    std::vector<uint8_t> data;
    for (int c = 32; c <= 127; c++) {
        FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
        if (c == 127 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            continue;  // no glyph: width 0, nothing drawn
        FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // Also in 64ths, but rounded to the nearest pixel: 550 becomes 9.
        int advance = int((g->advance.x + 32) >> 6);
        int left = g->bitmap_left;
        // The cell has no columns left of the pen, so such ink is moved right and the cell widened
        // by the same amount. With advance 8, left -2 and a bitmap 9 wide, shift is 2 and width
        // 10; a bitmap 12 wide would raise it to 12.
        int shift = left < 0 ? -left : 0;  // ink left of the pen moves in
        int width = advance + shift;
        if (left + shift + int(bm.width) > width)
            width = left + shift + int(bm.width);
        if (width <= 0)
            continue;
        if (width > 65535)
            width = 65535;
        // Each row starts on a new byte, so a width of 10 takes 2 bytes per row.
        const int stride = (width + 7) / 8;
        std::vector<uint8_t> bits(size_t(stride) * height, 0);
        for (unsigned r = 0; r < bm.rows; r++) {
            // The baseline lies ascender rows below the top of the cell, and bitmap_top is how far
            // the ink rises above it. With ascender 15 and top 11, the first bitmap row lands on
            // row 4; rows outside the cell are dropped.
            int y = ascender - g->bitmap_top + int(r);
            if (y < 0 || y >= height)
                continue;
            // Rows are stepped by pitch rather than by width because they may carry padding.
            const unsigned char* row = bm.buffer + long(r) * bm.pitch;
            for (unsigned k = 0; k < bm.width; k++) {
                // A mono bitmap packs eight pixels to a byte, leftmost in the highest bit: pixel
                // 10 is mask 0x20 of byte 1. Other modes are read as one byte per pixel, set from
                // 128 up.
                bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[k >> 3] & (0x80 >> (k & 7))) != 0
                                                              : row[k] >= 128;
                int x = left + shift + int(k);
                if (on && x >= 0 && x < width)
                    bits[size_t(y) * stride + (x >> 3)] |= uint8_t(0x80 >> (x & 7));
            }
        }
        le_Put16(&rec[24 + size_t(c) * 8 + 2], uint32_t(width));
        // Taken before the bits are appended, so it is the glyph's start, counted from the
        // beginning of this font's glyph data and not of the record.
        le_Put32(&rec[24 + size_t(c) * 8 + 4], uint32_t(data.size()));
        data.insert(data.end(), bits.begin(), bits.end());
    }
    // The size is known only once all glyphs are in.
    le_Put32(&rec[16], uint32_t(data.size()));
    rec.insert(rec.end(), data.begin(), data.end());
    return rec;
}

int FontBuild(int argc, char** argv)
{
    std::vector<FontSource> sources;
    std::string output;
    if (!ParseBuild(argc, argv, sources, output))
        return 1;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "tarvelkit font: cannot start FreeType\n");
        return 1;
    }
    // The header holds the magic in bytes 0 to 3, the font count at 4 and a 16-bit start offset
    // per font from 6 on, so the third font's offset is at 10. ParseBuild has already limited the
    // number of fonts.
    std::vector<uint8_t> file(FONT_HEADER_SIZE, 0);
    std::memcpy(file.data(), "ZFON", 4);
    le_Put16(&file[4], uint32_t(sources.size()));
    bool ok = true;
    for (size_t i = 0; i < sources.size() && ok; i++) {
        std::vector<uint8_t> font = RenderFont(lib, sources[i]);
        // RenderFont has already printed the reason, so the loop just stops.
        if (font.empty()) {
            ok = false;
        } else if (file.size() > 65535) {
            // Font offsets are 16-bit.
            std::fprintf(stderr, "tarvelkit font: font '%s' would start beyond 64 KiB; use fewer or smaller fonts\n",
                         sources[i].name.c_str());
            ok = false;
        } else {
            // Counted from the start of the file. Only the start has to fit 16 bits, so the last
            // font may run past 64 KiB.
            le_Put16(&file[6 + 2 * i], uint32_t(file.size()));
            file.insert(file.end(), font.begin(), font.end());
        }
    }
    // Comes before the test of ok, so the library is released on failure too.
    FT_Done_FreeType(lib);
    if (!ok)
        return 1;
    // Check the result with the engine's own loader before writing it.
    QuietEngineLog();
    // The outcome is kept so that the fonts can be freed and the hook removed either way. gFontLog
    // holds its own copy of the messages, which can still be printed afterwards.
    int loaded = font_LoadMemory(file.data(), file.size(), output.c_str());
    FreeFonts();
    GLogHook = nullptr;
    if (!loaded) {
        std::fprintf(stderr, "tarvelkit font: the engine refuses the result:\n%s", gFontLog.c_str());
        return 1;
    }
    FILE* f = std::fopen(output.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "tarvelkit font: cannot write '%s'\n", output.c_str());
        return 1;
    }
    bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose stands first so that the file is closed even after a short write. Buffered data may
    // fail only at this point, so its result counts as well.
    written = std::fclose(f) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "tarvelkit font: error writing '%s'\n", output.c_str());
        // A partly written file is removed, so it cannot pass for a finished font.
        std::remove(output.c_str());
        return 1;
    }
    std::fprintf(stderr, "tarvelkit font: %zu font(s) written to %s (%zu bytes)\n", sources.size(), output.c_str(),
                 file.size());
    return 0;
}

#else

// Arguments are still parsed, so mistakes in them get the same messages as in a build with
// FreeType; correct ones end in exit status 1.
int FontBuild(int argc, char** argv)
{
    std::vector<FontSource> sources;
    std::string output;
    if (!ParseBuild(argc, argv, sources, output))
        return 1;
    std::fprintf(stderr, "tarvelkit font: 'build' is unavailable: this tarvelkit was built without FreeType\n");
    return 1;
}

#endif

} // namespace

int kit_Font(int argc, char** argv)
{
    if (argc < 2) {
        FontUsage(stderr);
        return 1;
    }
    std::string sub = argv[1];
    for (int i = 1; i < argc; i++) {
        // The options are recognised anywhere, but the bare word "help" only in first place, so it
        // can still serve as a font name or as text to show.
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") || (i == 1 && sub == "help")) {
            FontUsage(stdout);
            return 0;
        }
    }
    if (sub == "build")
        return FontBuild(argc, argv);
    if (sub == "show")
        return FontShow(argc, argv);
    std::fprintf(stderr, "tarvelkit font: unknown subcommand '%s'\n", sub.c_str());
    FontUsage(stderr);
    return 1;
}
