// Still pictures: JPEG files from the game data through libjpeg, packed to
// B16 pixels through the packing tables.
#include "video/picture.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "base/log.h"
#include "data/pack.h"
#include "video/jpeg.h"

int32_t nColors = 0;
uint32_t R_tab[768];
uint32_t G_tab[768];
uint32_t B_tab[768];
// Valid (all zero) before InitColor, so an early lookup is black, not a crash.
const uint32_t* pR_tab = R_tab + 256;
const uint32_t* pG_tab = G_tab + 256;
const uint32_t* pB_tab = B_tab + 256;

void InitColor(int32_t colors)
{
    nColors = colors;
    const bool rgb555 = colors == 32768;
    for (uint32_t v = 0; v < 256; ++v) {
        uint32_t r, g;
        if (rgb555) {
            r = (v & 0xF8u) << 7;
            g = (v & 0xF8u) << 2;
        } else {
            r = (v & 0xF8u) << 8;
            g = (v & 0xFCu) << 3;
        }
        const uint32_t b = v >> 3;
        R_tab[256 + v] = r | (r << 16);
        G_tab[256 + v] = g | (g << 16);
        B_tab[256 + v] = b | (b << 16);
    }
    for (int i = 0; i < 256; ++i) {
        R_tab[i] = R_tab[256];
        G_tab[i] = G_tab[256];
        B_tab[i] = B_tab[256];
        R_tab[512 + i] = R_tab[511];
        G_tab[512 + i] = G_tab[511];
        B_tab[512 + i] = B_tab[511];
    }
    pR_tab = R_tab + 256;
    pG_tab = G_tab + 256;
    pB_tab = B_tab + 256;
    JPEG_InitColorTables();
}

// ---------------------------------------------------------------------------
// libjpeg glue

namespace {

constexpr size_t PICTURE_READ_CHUNK = 4096;

// A source that reads through the package archive, so a picture never runs
// into the next entry of a package.
struct PicSource {
    jpeg_source_mgr pub;
    PackFile* pf;
    bool atStart;
    JOCTET buffer[PICTURE_READ_CHUNK];
};

struct PicError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Everything one decode touches lives here, off the stack of the function
// that arms the jump, so nothing is left indeterminate after a long jump.
struct PicDecoder {
    jpeg_decompress_struct cinfo;
    PicError err;
    PicSource src;
    GfxImg* image;
    bool created;
};

void Pic_InitSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<PicSource*>(cinfo->src)->atStart = true;
}

boolean Pic_FillInput(j_decompress_ptr cinfo)
{
    auto* s = reinterpret_cast<PicSource*>(cinfo->src);
    size_t n = PackFileRead(s->buffer, PICTURE_READ_CHUNK, s->pf);
    if (n == 0) {
        if (s->atStart)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A picture that ends early is completed by the library.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        n = 2;
    }
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = n;
    s->atStart = false;
    return TRUE;
}

void Pic_SkipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* s = cinfo->src;
    while (size_t(count) > s->bytes_in_buffer) {
        count -= long(s->bytes_in_buffer);
        Pic_FillInput(cinfo);
    }
    s->next_input_byte += count;
    s->bytes_in_buffer -= size_t(count);
}

void Pic_TermSource(j_decompress_ptr) {}

// The library's messages go to the log, never to the standard error stream.
void Pic_OutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    GLogging(LOG_ERR, "JPEG! %s\n", text);
}

void Pic_EmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;  // trace messages
    // Corrupt data can warn once per block: log the first warning only.
    if (cinfo->err->num_warnings == 0) {
        char text[JMSG_LENGTH_MAX];
        cinfo->err->format_message(cinfo, text);
        GLogging(LOG_MSG, "JPEG! Warning: %s\n", text);
    }
    cinfo->err->num_warnings++;
}

[[noreturn]] void ErrorHandler(j_common_ptr cinfo)
{
    cinfo->err->output_message(cinfo);
    std::longjmp(reinterpret_cast<PicError*>(cinfo->err)->jump, 1);
}

inline B16 Pic_Pack(unsigned r, unsigned g, unsigned b)
{
    return B16((pR_tab[r] | pG_tab[g] | pB_tab[b]) & 0xFFFFu);
}

// Adobe CMYK JPEGs store inverted inks: each decoded value is 255 - ink.
inline unsigned Pic_Ink(unsigned v, unsigned k) { return (v * k + 127u) / 255u; }

void Pic_ConvertRow(const JSAMPLE* row, int comps, int width, B16* out)
{
    switch (comps) {
    case 3:
        for (int x = 0; x < width; ++x, row += 3)
            out[x] = Pic_Pack(row[0], row[1], row[2]);
        break;
    case 1:
        for (int x = 0; x < width; ++x)
            out[x] = Pic_Pack(row[x], row[x], row[x]);
        break;
    default:  // 4: CMYK
        for (int x = 0; x < width; ++x, row += 4) {
            const unsigned k = row[3];
            out[x] = Pic_Pack(Pic_Ink(row[0], k), Pic_Ink(row[1], k), Pic_Ink(row[2], k));
        }
        break;
    }
}

// Decodes into d->image. Null on failure after a log line; the caller then
// releases whatever d holds.
GfxImg* Pic_Decode(PicDecoder* d, PackFile* pf, const char* path)
{
    jpeg_decompress_struct* cinfo = &d->cinfo;
    cinfo->err = jpeg_std_error(&d->err.pub);
    d->err.pub.error_exit = ErrorHandler;
    d->err.pub.output_message = Pic_OutputMessage;
    d->err.pub.emit_message = Pic_EmitMessage;
    if (setjmp(d->err.jump)) {
        GLogging(LOG_ERR, "JPEG! Error sent by JPEG lib.\n");
        return nullptr;
    }
    jpeg_create_decompress(cinfo);
    d->created = true;

    d->src.pf = pf;
    d->src.pub.init_source = Pic_InitSource;
    d->src.pub.fill_input_buffer = Pic_FillInput;
    d->src.pub.skip_input_data = Pic_SkipInput;
    d->src.pub.resync_to_restart = jpeg_resync_to_restart;
    d->src.pub.term_source = Pic_TermSource;
    d->src.pub.bytes_in_buffer = 0;
    d->src.pub.next_input_byte = nullptr;
    cinfo->src = &d->src.pub;

    jpeg_read_header(cinfo, TRUE);
    const long long w = cinfo->image_width, h = cinfo->image_height;
    if (w > 0xFFFF || h > 0xFFFF || w * h > PICTURE_MAX_PIXELS) {
        GLogging(LOG_ERR, "JPEG! Picture %s too large (%lldx%lld).\n", path, w, h);
        return nullptr;
    }
    // Colour comes out as RGB; CMYK and YCCK, which the library cannot turn
    // into RGB, come out as CMYK and are converted here.
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(cinfo);

    const int comps = cinfo->output_components;
    const int width = int(cinfo->output_width), height = int(cinfo->output_height);
    if ((comps != 1 && comps != 3 && comps != 4) || width > 0xFFFF || height > 0xFFFF) {
        GLogging(LOG_ERR, "JPEG! Unsupported picture layout in %s (%d components).\n", path, comps);
        return nullptr;
    }
    JSAMPARRAY row =
        cinfo->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, JDIMENSION(width * comps), 1);
    d->image = gfx_AllocNewImg(width, height);
    if (!d->image) {
        GLogging(LOG_ERR, "JPEG! Cannot allocate image.\n");
        return nullptr;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, row, 1) != 1)
            break;  // cannot happen with a source that never suspends
        Pic_ConvertRow(row[0], comps, width, d->image->pixels + size_t(y) * size_t(width));
    }
    jpeg_finish_decompress(cinfo);
    return d->image;
}

}  // namespace

GfxImg* LoadJPEG(const char* path)
{
    PackFile* pf = path ? PackFileOpen("gamedata.idx", path) : nullptr;
    if (!pf) {
        GLogging(LOG_ERR, "JPEG! Unable to open %s in %s.\n", path ? path : "(null)", "gamedata.idx");
        return nullptr;
    }
    auto d = std::make_unique<PicDecoder>();
    GfxImg* image = Pic_Decode(d.get(), pf, path);
    if (!image)
        gfx_FreeImg(d->image);
    if (d->created)
        jpeg_destroy_decompress(&d->cinfo);
    PackFileClose(pf);
    return image;
}
