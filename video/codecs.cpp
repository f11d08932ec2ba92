#include "video/codecs.h"

#include <algorithm>
#include <bit>

#include "video/picture.h"

namespace {

inline uint16_t codec_Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// 5-6-5 to the display's layout: with 32768 colours red and the upper green
// bits move down one place and the lowest green bit is dropped.
inline B16 codec_To555(uint16_t v) { return B16(((v & 0xFFC0u) >> 1) | (v & 0x001Fu)); }

inline bool codec_FullColour() { return nColors == 65536; }

// Converts n stored pixels from src into dst; the loop is unrolled by four.
void codec_PutSpan(B16* dst, const uint8_t* src, long n, bool full)
{
    long i = 0;
    if (full) {
        for (; i + 4 <= n; i += 4) {
            dst[i] = codec_Word(src + 2 * i);
            dst[i + 1] = codec_Word(src + 2 * i + 2);
            dst[i + 2] = codec_Word(src + 2 * i + 4);
            dst[i + 3] = codec_Word(src + 2 * i + 6);
        }
        for (; i < n; ++i)
            dst[i] = codec_Word(src + 2 * i);
    } else {
        for (; i + 4 <= n; i += 4) {
            dst[i] = codec_To555(codec_Word(src + 2 * i));
            dst[i + 1] = codec_To555(codec_Word(src + 2 * i + 2));
            dst[i + 2] = codec_To555(codec_Word(src + 2 * i + 4));
            dst[i + 3] = codec_To555(codec_Word(src + 2 * i + 6));
        }
        for (; i < n; ++i)
            dst[i] = codec_To555(codec_Word(src + 2 * i));
    }
}

// One frame row mapped onto the target: the destination row (null when the
// row lies outside the target) and the frame columns [lo, hi) that land
// inside it. Coordinates are 64-bit so that no placement can overflow.
struct CodecRow {
    B16* first;  // target pixel of frame column lo; null: the row is outside
    long lo, hi;
};

struct CodecClip {
    const FrameTarget& dst;
    long width;
    long long x, y;
    long lo, hi;  // frame columns inside the target, the same for every row

    CodecClip(const FrameTarget& d, int w, int x0, int y0) : dst(d), width(w), x(x0), y(y0)
    {
        long long l = x < 0 ? -x : 0;
        long long h = dst.width - x;
        if (h > w)
            h = w;
        if (!dst.pixels || dst.width <= 0 || dst.height <= 0 || h <= l) {
            lo = hi = 0;
        } else {
            lo = long(l);
            hi = long(h);
        }
    }

    CodecRow Row(int row) const
    {
        long long r = y + row;
        if (hi <= lo || r < 0 || r >= dst.height)
            return {nullptr, 0, 0};
        return {dst.pixels + size_t(r) * size_t(dst.stride) + size_t(x + lo), lo, hi};
    }
};

// Writes stored pixels src[0 .. n) at frame columns col .. col + n - 1,
// dropping those outside the row's visible columns.
inline void codec_PutClipped(const CodecRow& row, long col, const uint8_t* src, long n, bool full)
{
    if (!row.first)
        return;
    long a = col < row.lo ? row.lo : col;
    long b = col + n > row.hi ? row.hi : col + n;
    if (b > a)
        codec_PutSpan(row.first + (a - row.lo), src + 2 * (a - col), b - a, full);
}

}  // namespace

FrameTarget codec_PageTarget(GfxPage* page) { return {page, GFX_PAGE_W, GFX_PAGE_H, GFX_PAGE_W}; }

FrameTarget codec_ImageTarget(GfxImg* image)
{
    if (!image || !image->pixels)
        return {nullptr, 0, 0, 0};
    return {image->pixels, image->width, image->height, image->width};
}

int FixSize(const FrameTarget& dst, const uint8_t* data, size_t size, int width, int height, int x, int y)
{
    if (!data || width <= 0 || height <= 0)
        return 0;
    const bool full = codec_FullColour();
    const CodecClip clip(dst, width, x, y);
    const size_t rowBytes = size_t(width) * 2;
    for (int row = 0; row < height; ++row) {
        const size_t start = size_t(row) * rowBytes;
        if (start >= size)
            return row;
        const size_t left = (size - start) / 2;
        const long n = left < size_t(width) ? long(left) : long(width);
        codec_PutClipped(clip.Row(row), 0, data + start, n, full);
        if (n < width)
            return row;
    }
    return height;
}

int DecodeDelta(const FrameTarget& dst, const uint8_t* data, size_t size, int width, int height, int x, int y)
{
    if (!data || width <= 0 || height <= 0)
        return 0;
    const bool full = codec_FullColour();
    const CodecClip clip(dst, width, x, y);
    const size_t words = size / 2;
    size_t i = 0;
    for (int row = 0; row < height; ++row) {
        const CodecRow line = clip.Row(row);
        long col = 0;
        while (col < width) {
            if (i >= words)
                return row;
            const uint16_t code = codec_Word(data + 2 * i++);
            if (code == CODEC_DELTA_EOL) {
                ++i;  // the ignored word
                break;
            }
            if (code < CODEC_DELTA_RUN) {
                // Skip, then one pixel. A skip past the row only ends it.
                col += code;
                if (i >= words)
                    return row;
                codec_PutClipped(line, col, data + 2 * i, 1, full);
                ++i;
                col += 1;
            } else {
                long n = code - CODEC_DELTA_RUN;
                const size_t avail = words - i;
                const bool shortData = size_t(n) > avail;
                if (shortData)
                    n = long(avail);
                // Pixels of a run past the row are read and dropped.
                codec_PutClipped(line, col, data + 2 * i, n, full);
                i += size_t(n);
                col += n;
                if (shortData)
                    return row;
            }
        }
    }
    return height;
}

int DecodeMBitMask(const FrameTarget& dst, const uint8_t* data, size_t size, int width, int height, int x, int y)
{
    if (!data || width <= 0 || height <= 0)
        return 0;
    const bool full = codec_FullColour();
    const CodecClip clip(dst, width, x, y);
    const size_t words = size / 2;
    const size_t total = size_t(width) * size_t(height);
    // The stored pixels start at the word that also holds the mask's last
    // bits when the pixel count is not a multiple of 16.
    size_t value = total / 16;
    size_t p = 0;  // mask bit of the pixel at (row, col)
    for (int row = 0; row < height; ++row) {
        const CodecRow line = clip.Row(row);
        long col = 0;
        while (col < width) {
            // The bits of this mask word that belong to this row.
            const size_t word = p >> 4;
            if (word >= words)
                return row;
            const int shift = int(p & 15);
            const int take = int(std::min<long>(16 - shift, width - col));
            uint32_t bits = (uint32_t(codec_Word(data + 2 * word)) >> shift) & ((1u << take) - 1);
            // Each run of set bits takes a span of consecutive stored pixels.
            int off = 0;
            while (bits) {
                const int skip = std::countr_zero(bits);
                bits >>= skip;
                off += skip;
                const int run = std::countr_one(bits);
                bits >>= run;
                if (value + size_t(run) > words) {
                    codec_PutClipped(line, col + off, data + 2 * value, long(words - value), full);
                    return row;
                }
                codec_PutClipped(line, col + off, data + 2 * value, run, full);
                value += size_t(run);
                off += run;
            }
            col += take;
            p += size_t(take);
        }
    }
    return height;
}
