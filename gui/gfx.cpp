/*
 * Draws 16-bit images into the virtual page, copies page areas back into images and writes the
 * visible window as a BMP. Drawing and saving go through gfx_Clip, which turns a request into a
 * GfxSpan that the row loops then use without further checks. Geometry comes from gfx_mInfo, with
 * fixed sizes while it is null; pixels go to gfx_mVPage, and without that page nothing is drawn.
 */
#include "gui/gfx.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/endian.h"
#include "base/log.h"
#include "base/safefile.h"

GfxInfo* gfx_mInfo = nullptr;
GfxPage* gfx_mVPage = nullptr;
void (*gfx_BlitP)(GfxPage* page) = nullptr;
int (*GUI_PollEvent)(int mask) = nullptr;

// Page geometry; the fixed sizes stand in before a display is up so that
// headless callers (tests, tools) never index with garbage.
static int gfx_PageW() { return gfx_mInfo ? gfx_mInfo->xSize : GFX_PAGE_W; }
static int gfx_PageH() { return gfx_mInfo ? gfx_mInfo->ySize : GFX_PAGE_H; }
// Sizes both gfx_AllocNewPage and gfx_ClearCP: 1024 * 768 * 2 = 1572864 bytes without a record.
// Clearing uses the size in force at that moment, so the page must have been allocated with at
// least that many bytes.
static long gfx_PageBytes() { return gfx_mInfo ? long(gfx_mInfo->pageBytes) : long(GFX_PAGE_W) * GFX_PAGE_H * 2; }

void gfx_InitInfo(GfxInfo* info)
{
    *info = GfxInfo{};
    info->realXSize = GFX_SCREEN_W;
    info->realYSize = GFX_SCREEN_H;
    info->bpp = 2;
    info->colors = 65536;
    info->screenBytes = GFX_SCREEN_W * GFX_SCREEN_H * 2;
    info->xSize = GFX_PAGE_W;
    info->ySize = GFX_PAGE_H;
    info->virtualX = 0;
    info->virtualY = 0;
    // A scroll area equal to the window keeps the view from scrolling: mouse_SetPos and
    // mouse_AddAxis compare the two sizes. It scrolls once these are set larger.
    info->scrollXSize = GFX_SCREEN_W;
    info->scrollYSize = GFX_SCREEN_H;
    info->pageBytes = GFX_PAGE_W * GFX_PAGE_H * 2;
}

// ---------------------------------------------------------------------------
// Pages and images

GfxPage* gfx_AllocNewPage()
{
    // The pixels are uninitialised until gfx_ClearCP or drawing fills them.
    auto* page = static_cast<GfxPage*>(std::malloc(size_t(gfx_PageBytes())));
    if (!page)
        GLogging(LOG_ERR, "GUI! Cannot allocate memory for virtual page.\n");
    return page;
}

int gfx_FreePage(GfxPage* page)
{
    if (!page)
        return 0;
    std::free(page);
    return 1;
}

// Only the low byte of fill counts and it lands in both halves of a pixel: 0x1F gives 0x1F1F, not
// 0x001F.
void gfx_ClearCP(int fill, GfxPage* page)
{
    if (page)
        std::memset(page, fill & 0xFF, size_t(gfx_PageBytes()));
}

GfxImg* gfx_AllocNewImg(int width, int height)
{
    // The record holds 16-bit sizes: anything else cannot be described.
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF)
        return nullptr;
    auto* img = static_cast<GfxImg*>(std::malloc(sizeof(GfxImg)));
    if (!img)
        return nullptr;
    // Multiplied as size_t, since 65535 * 65535 does not fit an int. An empty image still gets one
    // pixel of storage, so a null pixels pointer can only mean failure.
    size_t n = size_t(width) * size_t(height);
    img->pixels = static_cast<B16*>(std::malloc(n ? n * sizeof(B16) : sizeof(B16)));
    if (!img->pixels) {
        std::free(img);
        return nullptr;
    }
    img->width = uint16_t(width);
    img->height = uint16_t(height);
    return img;
}

// The pixels go first because their address is held in the record. Null is accepted and also
// returns 1.
int gfx_FreeImg(GfxImg* image)
{
    if (image) {
        std::free(image->pixels);
        std::free(image);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Clipping: one rectangle of an image against the image and the page, on all
// four sides. Works in 64 bits so that no coordinate can overflow.

struct GfxSpan {
    int srcX, srcY;  // first image pixel
    int dstX, dstY;  // first page pixel
    int w, h;        // pixels per row, rows
};

// Moving the left or top edge moves source and target together, so the remaining pixels keep their
// place. A 100 pixel wide image at x = -10 gets left = 10, x = 0 and w = 90; at x = 1000 on a 1024
// page w shrinks to 24. When nothing is visible it returns false and leaves out unwritten.
static bool gfx_Clip(long long x, long long y, const GfxImg* img, long long left, long long top, long long right,
                     long long bottom, GfxSpan* out)
{
    if (!img || !img->pixels || !gfx_mVPage)
        return false;
    if (left < 0) {
        x -= left;
        left = 0;
    }
    if (top < 0) {
        y -= top;
        top = 0;
    }
    if (right > img->width)
        right = img->width;
    if (bottom > img->height)
        bottom = img->height;
    if (x < 0) {
        left -= x;
        x = 0;
    }
    if (y < 0) {
        top -= y;
        y = 0;
    }
    // The size is taken only after both corners have settled; computed earlier, it would still
    // count the columns and rows cut off above.
    long long w = right - left, h = bottom - top;
    if (x + w > gfx_PageW())
        w = gfx_PageW() - x;
    if (y + h > gfx_PageH())
        h = gfx_PageH() - y;
    if (w <= 0 || h <= 0)
        return false;
    *out = GfxSpan{int(left), int(top), int(x), int(y), int(w), int(h)};
    return true;
}

// Image rows are packed at the image's width while page rows are pw apart, so each row is located
// anew. Pixels of value 0 are copied too.
static void gfx_CopyToPage(const GfxSpan& s, const GfxImg* img)
{
    const int pw = gfx_PageW();
    for (int r = 0; r < s.h; ++r) {
        const B16* src = img->pixels + size_t(s.srcY + r) * img->width + size_t(s.srcX);
        B16* dst = gfx_mVPage + size_t(s.dstY + r) * size_t(pw) + size_t(s.dstX);
        std::memcpy(dst, src, size_t(s.w) * sizeof(B16));
    }
}

static void gfx_SpriteToPage(const GfxSpan& s, const GfxImg* img)
{
    const int pw = gfx_PageW();
    for (int r = 0; r < s.h; ++r) {
        const B16* src = img->pixels + size_t(s.srcY + r) * img->width + size_t(s.srcX);
        B16* dst = gfx_mVPage + size_t(s.dstY + r) * size_t(pw) + size_t(s.dstX);
        // Tested pixel by pixel, since a sprite's 0 must leave the page as it is; a plain row copy
        // would paint its transparent parts black.
        for (int i = 0; i < s.w; ++i)
            if (src[i])
                dst[i] = src[i];
    }
}

void gfx_DisplayImg(int x, int y, const GfxImg* image)
{
    GfxSpan s;
    if (image && gfx_Clip(x, y, image, 0, 0, image->width, image->height, &s))
        gfx_CopyToPage(s, image);
}

void gfx_DisplayImgRect(int x, int y, const GfxImg* image, int left, int top, int right, int bottom)
{
    GfxSpan s;
    if (gfx_Clip(x, y, image, left, top, right, bottom, &s))
        gfx_CopyToPage(s, image);
}

void gfx_DisplaySpriteRect(int x, int y, const GfxImg* image, int left, int top, int right, int bottom)
{
    GfxSpan s;
    if (gfx_Clip(x, y, image, left, top, right, bottom, &s))
        gfx_SpriteToPage(s, image);
}

void gfx_DisplaySprite(int x, int y, const GfxImg* image)
{
    if (!image)
        return;
    // -1 centres on the part of the page that is on screen.
    if (gfx_mInfo) {
        // With virtualX 200, a 640 window and a 100 wide image, x becomes 200 + 270 = 470. While a
        // record exists, -1 therefore cannot be used as a real position.
        if (x == -1)
            x = gfx_mInfo->virtualX + (gfx_mInfo->realXSize - image->width) / 2;
        if (y == -1)
            y = gfx_mInfo->virtualY + (gfx_mInfo->realYSize - image->height) / 2;
    }
    GfxSpan s;
    if (gfx_Clip(x, y, image, 0, 0, image->width, image->height, &s))
        gfx_SpriteToPage(s, image);
}

// Runs the copy backwards: the span's dst fields locate the page pixels read, its src fields the
// image pixels written. gfx_DisplayImg at the same position thus restores exactly this area. Image
// pixels that fall outside the page keep their old values.
void gfx_SaveImg(GfxImg* image, int x, int y)
{
    GfxSpan s;
    if (!image || !gfx_Clip(x, y, image, 0, 0, image->width, image->height, &s))
        return;
    const int pw = gfx_PageW();
    for (int r = 0; r < s.h; ++r) {
        B16* dst = image->pixels + size_t(s.srcY + r) * image->width + size_t(s.srcX);
        const B16* src = gfx_mVPage + size_t(s.dstY + r) * size_t(pw) + size_t(s.dstX);
        std::memcpy(dst, src, size_t(s.w) * sizeof(B16));
    }
}

// ---------------------------------------------------------------------------
// Geometry

int gfx_GetXSize() { return gfx_PageW(); }
int gfx_GetYSize() { return gfx_PageH(); }
int gfx_GetRealXSize() { return gfx_mInfo ? gfx_mInfo->realXSize : GFX_SCREEN_W; }
int gfx_GetRealYSize() { return gfx_mInfo ? gfx_mInfo->realYSize : GFX_SCREEN_H; }
int gfx_GetBpp() { return gfx_mInfo ? gfx_mInfo->bpp : 2; }
int gfx_GetColors() { return gfx_mInfo ? gfx_mInfo->colors : 65536; }

void gfx_GetVirtualOffset(int* x, int* y)
{
    if (x)
        *x = gfx_mInfo ? gfx_mInfo->virtualX : 0;
    if (y)
        *y = gfx_mInfo ? gfx_mInfo->virtualY : 0;
}

// ---------------------------------------------------------------------------
// Screen shots as 24-bit BMP files

namespace {
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

// Writes the BMP to f: 1, or 0 after a log line (also when nothing to write).
static int gfx_PutBMP(FILE* f, const char* path, const GfxPage* page, int virtualX, int virtualY)
{
    if (!f || !page) {
        GLogging(LOG_ERR, "GUI! No screen to write.\n");
        return 0;
    }
    const int w = gfx_GetRealXSize(), h = gfx_GetRealYSize();
    const int pw = gfx_PageW(), ph = gfx_PageH();
    // The last test also protects the row buffer below, which is sized for GFX_PAGE_W pixels.
    if (w <= 0 || h <= 0 || w > pw || h > ph || pw > GFX_PAGE_W) {
        GLogging(LOG_ERR, "GUI! No screen to write.\n");
        return 0;
    }
    // The window must stay inside the page whatever the offsets say.
    if (virtualX < 0 || virtualX > pw - w)
        virtualX = virtualX < 0 ? 0 : pw - w;
    if (virtualY < 0 || virtualY > ph - h)
        virtualY = virtualY < 0 ? 0 : ph - h;

    // BMP rows are padded to a multiple of 4 bytes: 640 pixels need 1920 and no padding, 641 need
    // 1923 and take 1924.
    const uint32_t rowBytes = (uint32_t(w) * 3u + 3u) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(h);
    // 14 bytes of file header and 40 of info header. Fields not set below stay 0, which for the
    // compression field means uncompressed.
    std::array<uint8_t, 54> hdr{};
    hdr[0] = 'B';
    hdr[1] = 'M';
    le_Put32(&hdr[2], 54 + imageBytes);
    le_Put32(&hdr[10], 54);
    le_Put32(&hdr[14], 40);
    le_Put32(&hdr[18], uint32_t(w));
    le_Put32(&hdr[22], uint32_t(h));  // positive: rows bottom-up
    le_Put16(&hdr[26], 1);
    le_Put16(&hdr[28], 24);
    le_Put32(&hdr[34], imageBytes);
    le_Put32(&hdr[38], 2835);  // 72 dpi
    le_Put32(&hdr[42], 2835);

    bool ok = std::fwrite(hdr.data(), 1, hdr.size(), f) == hdr.size();
    // Zeroed once and with room for the padding, which the pixel loop never writes.
    std::array<uint8_t, GFX_PAGE_W * 3 + 4> row{};
    for (int y = h - 1; ok && y >= 0; --y) {
        const B16* src = page + size_t(virtualY + y) * size_t(pw) + size_t(virtualX);
        for (int x = 0; x < w; ++x) {
            const unsigned p = src[x];
            // The top bits are repeated in the low ones so that full intensity reaches 255: 31
            // gives 248 | 7 = 255, where a shift alone would stop at 248. BMP stores blue first.
            const unsigned r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            row[size_t(x) * 3 + 0] = uint8_t((b << 3) | (b >> 2));
            row[size_t(x) * 3 + 1] = uint8_t((g << 2) | (g >> 4));
            row[size_t(x) * 3 + 2] = uint8_t((r << 3) | (r >> 2));
        }
        ok = std::fwrite(row.data(), 1, rowBytes, f) == rowBytes;
    }
    if (!ok)
        GLogging(LOG_ERR, "GUI! Cannot write screen to %s.\n", path);
    return ok ? 1 : 0;
}

int gfx_WritePageBMP(const char* path, const GfxPage* page, int virtualX, int virtualY)
{
    if (!path || !page) {
        GLogging(LOG_ERR, "GUI! No screen to write.\n");
        return 0;
    }
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path, "wb"));
    if (!f) {
        GLogging(LOG_ERR, "GUI! Cannot write screen to %s.\n", path);
        return 0;
    }
    if (!gfx_PutBMP(f.get(), path, page, virtualX, virtualY))
        return 0;
    // Closing flushes buffered data and can fail even when every write succeeded, so its result
    // counts. release() keeps the unique_ptr from closing the file a second time.
    if (std::fclose(f.release()) != 0) {
        GLogging(LOG_ERR, "GUI! Cannot write screen to %s.\n", path);
        return 0;
    }
    return 1;
}

int gfx_WriteScreenBMP(const char* path)
{
    int vx = 0, vy = 0;
    gfx_GetVirtualOffset(&vx, &vy);
    // Into the game directory: never through a link that stands there.
    SafeFile shot;
    FILE* f = path ? safe_Begin(&shot, path, "GUI!") : nullptr;
    if (!f) {
        GLogging(LOG_ERR, "GUI! Cannot write screen to %s.\n", path ? path : "");
        return 0;
    }
    // The commit runs only after a complete image, so a failed write is not renamed into place.
    return gfx_PutBMP(f, path, gfx_mVPage, vx, vy) && safe_Commit(&shot, "GUI!");
}
