// Frame decoder: Huffman decoding tables, the bit reader, MCU decoding and
// the frame loop.
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "video/idct_kernels.h"
#include "video/jpeg.h"

// ---- Decoding tables.

static void EmptyTable(JpegDecTable* out, const JpegHuffTable* huff)
{
    // No code is ever below 0, so -1 makes the length search in Huff_DecodeSlow step past a length
    // that has no codes.
    for (int l = 0; l < 18; ++l)
        out->maxcode[l] = -1;
    // Larger than any 17-bit value, so the length search stops at 17 even when the table is empty.
    out->maxcode[17] = 0xFFFFF;
    std::memset(out->valoffset, 0, sizeof out->valoffset);
    out->huff = huff;
    std::memset(out->lookLen, 0, sizeof out->lookLen);
    std::memset(out->lookVal, 0, sizeof out->lookVal);
    std::memset(out->fastSym, 0, sizeof out->fastSym);
    std::memset(out->fastAC, 0, sizeof out->fastAC);
}

// Turns the s extra bits r into a signed value: a clear top bit means negative. With s = 3, r = 5
// stays 5 and r = 2 gives 2 + 1 - 8 = -5. s must be at least 1, so callers handle size 0
// themselves.
static inline int Extend(int r, int s)
{
    return r < (1 << (s - 1)) ? r + 1 - (1 << s) : r;
}

int Huff_MakeTable(JpegDecoder* jp, int isDC, int t, JpegDecTable* out)
{
    if (t < 0 || t > 3 || !out) {
        GLogging(LOG_ERR, "JERR_NO_HUFF_TABLE(%i)\n", t);
        return 0;
    }
    const JpegHuffTable* h = isDC ? &jp->dcHuff[t] : &jp->acHuff[t];
    // A table that fails to build stays empty, so no lookup through it can
    // leave the value array; the header whose scan names it is refused
    // (Huff_InitDecoder fails, and with it InitJPEG), so no frame of the
    // video is decoded with it: its JPEG frames are skipped.
    EmptyTable(out, h);

    int n = 0;
    for (int l = 1; l <= 16; ++l)
        n += h->bits[l];
    // Bounds both local arrays and the reads of h->values further down.
    if (n > 256) {
        GLogging(LOG_ERR, "JERR_BAD_HUFF_TABLE\n");
        return 0;
    }
    uint16_t codes[256];
    uint8_t lengths[256];
    int p = 0;
    // Canonical codes count upward within a length and gain a zero bit when moving to the next.
    // Two codes of length 2 and one of length 3 give 00, 01 and then 2 << 1 = 4, which is 100.
    uint32_t code = 0;
    for (int l = 1; l <= 16; ++l) {
        for (int i = 0; i < h->bits[l]; ++i) {
            lengths[p] = uint8_t(l);
            codes[p++] = uint16_t(code++);
        }
        // The next free code must still fit in l bits. This refuses a length with too many codes
        // as well as one that uses the all-ones code, and it keeps the lookup indexes below inside
        // their tables.
        if (code >= (1u << l)) {
            GLogging(LOG_ERR, "JERR_BAD_HUFF_TABLE\n");
            return 0;
        }
        code <<= 1;
    }
    // A DC symbol is the number of extra bits that follow. With at most 15 of them after a code of
    // at most 16 bits, one value never needs more than the 32 bits DecodeBlock keeps ready.
    if (isDC)
        for (int i = 0; i < n; ++i)
            if (h->values[i] > 15) {
                GLogging(LOG_ERR, "JERR_BAD_HUFF_TABLE\n");
                return 0;
            }

    p = 0;
    for (int l = 1; l <= 16; ++l) {
        if (h->bits[l]) {
            // Adding this offset to a code of length l gives its index in values. If the first
            // code of length 3 is 4 and two shorter codes precede it, the offset is 2 - 4 = -2 and
            // code 4 finds values[2].
            out->valoffset[l] = p - int(codes[p]);
            p += h->bits[l];
            out->maxcode[l] = codes[p - 1];
        } else {
            out->maxcode[l] = -1;
        }
    }
    out->maxcode[17] = 0xFFFFF;

    for (int i = 0; i < n; ++i) {
        const int l = lengths[i];
        const uint8_t sym = h->values[i];
        if (l <= 8) {
            // Every 8-bit window that starts with the code gets the entry. Code 4 of length 3
            // fills indexes 128 to 159.
            const int first = codes[i] << (8 - l);
            for (int k = 0; k < (1 << (8 - l)); ++k) {
                out->lookLen[first + k] = l;
                out->lookVal[first + k] = sym;
            }
        }
        if (l <= JPEG_FAST_BITS) {
            const int spare = JPEG_FAST_BITS - l;
            const int first = codes[i] << spare;
            for (int k = 0; k < (1 << spare); ++k) {
                // The length in the high byte is at least 1, so a zero entry can only mean that no
                // short code matches, even when the symbol itself is 0.
                out->fastSym[first + k] = uint16_t((l << 8) | sym);
                const int s = sym & 15;
                if (!isDC && s > 0 && l + s <= JPEG_FAST_BITS) {
                    // When the extra bits also fit in the window, the finished coefficient is
                    // stored with its run and total length. With spare = 5 and s = 2, k = 01010
                    // yields extra = 1 and the value -2. Symbols of size 0 keep a zero entry and
                    // go through DecodeSymbol.
                    const int extra = (k >> (spare - s)) & ((1 << s) - 1);
                    const int value = Extend(extra, s);
                    out->fastAC[first + k] =
                        int32_t(uint32_t(value) << 16 | uint32_t(sym >> 4) << 8 | uint32_t(l + s));
                }
            }
        }
    }
    return 1;
}

int Huff_InitDecoder(JpegDecoder* jp)
{
    const JpegBlockSOS& sos = *jp->sos;
    if (sos.ss != 0 || sos.se != 63 || sos.ahal != 0)
        GLogging(LOG_MSG, "WARNING: JWRN_NOT_SEQUENTIAL!\n");
    const int ns = sos.components < 3 ? sos.components : 3;
    int ok = 1;
    for (int i = 0; i < ns; ++i) {
        const int d = sos.component[i].tables >> 4;
        const int a = sos.component[i].tables & 15;
        // A selector above 3 passes a null table, which Huff_MakeTable refuses. The remaining
        // components are still built, and ok remembers the failure.
        ok &= Huff_MakeTable(jp, 1, d, d <= 3 ? &jp->dcTable[d] : nullptr);
        ok &= Huff_MakeTable(jp, 0, a, a <= 3 ? &jp->acTable[a] : nullptr);
        jp->dcPred[i] = 0;
    }
    for (int b = 0; b < jp->blocksPerMCU; ++b) {
        const int c = jp->component[b];
        const int tables = c < ns ? sos.component[c].tables : 0;
        // The masks keep the pointer inside the array even when the selector was refused above.
        jp->blockDC[b] = &jp->dcTable[(tables >> 4) & 3];
        jp->blockAC[b] = &jp->acTable[tables & 3];
    }
    jp->bitBuffer = 0;
    jp->validBits = 0;
    jp->padBits = 0;
    jp->exhausted = 0;
    return ok;
}

// Starts a fresh entropy segment: buffered bits are dropped and DC prediction begins again at
// zero. The data pointer and byte count are left alone, so DecodeJPEG sets them itself.
int Huff_ProcessRestart(JpegDecoder* jp)
{
    jp->bitBuffer = 0;
    jp->validBits = 0;
    jp->padBits = 0;
    for (int& p : jp->dcPred)
        p = 0;
    // While this is nonzero Huff_Fill reads no more bytes and supplies only zero bits.
    jp->pendingMarker = 0;
    jp->exhausted = 0;
    jp->warnedBadCode = 0;
    return 1;
}

// ---- Bit reader.

static inline uint64_t LoadBigEndian64(const uint8_t* p)
{
    uint64_t v;
    // The copy permits any alignment. After the swap, on a little-endian host, the first byte of
    // the stream is at the top, where the next bits are taken.
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Nonzero when one of the eight bytes is 0xFF.
static inline uint64_t HasFF(uint64_t v)
{
    // Complementing turns 0xFF into 0, and the next line is the usual test for a zero byte.
    // Borrows can also flag a neighbouring byte, so only zero or nonzero is meaningful, not the
    // position.
    const uint64_t x = ~v;
    return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

// Tops the buffer up to at least 57 bits. The next unread bit is always bit 63, and bits counts
// the valid ones from there down.
void Huff_Fill(JpegBitState* s)
{
    while (s->bits <= 56) {
        if (s->marker == 0 && s->left >= 8) {
            // Fast path: eight bytes without 0xFF go in as one word. The
            // bits below the last whole byte are the next byte's own bits,
            // which the next fill writes again unchanged.
            const uint64_t word = LoadBigEndian64(s->data);
            if (!HasFF(word)) {
                // Only whole bytes are counted. With 20 bits held, k = 44 >> 3 = 5 and the count
                // becomes 60; the 4 bits beneath belong to the sixth byte, which stays unread.
                const int k = (64 - s->bits) >> 3;
                s->buffer |= word >> s->bits;
                s->data += k;
                s->left -= k;
                s->bits += 8 * k;
                continue;
            }
        }
        // An empty buffer needs its own case because shifting a 64-bit value by 64 is undefined.
        const uint64_t keep = s->bits ? ~0ull << (64 - s->bits) : 0;
        int byte = 0;
        if (s->marker == 0) {
            if (s->left <= 0) {
                s->marker = -1;  // count ran out: the same as meeting a marker
            } else {
                byte = *s->data++;
                --s->left;
                if (byte == 0xFF) {
                    // FF 00 stands for a data byte FF, and repeated FFs before the second byte are
                    // skipped as fill. Any other second byte is a marker, which ends the data.
                    int next = 0xFF;
                    while (next == 0xFF && s->left > 0) {
                        next = *s->data++;
                        --s->left;
                    }
                    if (next == 0xFF)
                        s->marker = -1;
                    else if (next != 0)
                        s->marker = next;
                }
            }
            if (s->marker != 0)
                byte = 0;
        }
        // Padding sits behind all real bits, so bits falling below padBits shows that some of it
        // was consumed. With 5 real and 56 padding bits, taking 10 leaves 51, which is less than
        // 56.
        if (s->marker != 0)
            s->padBits += 8;
        s->buffer = (s->buffer & keep) | uint64_t(byte) << (56 - s->bits);
        s->bits += 8;
    }
}

static inline uint32_t Peek(const JpegBitState& s, int n)
{
    // n must be 1 to 32: zero would shift by 64, and the result holds only 32 bits.
    return uint32_t(s.buffer >> (64 - n));
}

static inline void Consume(JpegBitState& s, int n)
{
    s.buffer <<= n;
    s.bits -= n;
}

int Huff_DecodeSlow(JpegBitState* s, JpegDecoder* jp, const JpegDecTable* table, int minLength)
{
    if (s->bits < 17)
        Huff_Fill(s);
    int l = minLength < 1 ? 1 : (minLength > 17 ? 17 : minLength);
    int32_t code = int32_t(Peek(*s, l));
    // A value above the largest code of its length can only be the start of a longer code, so one
    // more bit is taken. This relies on the caller having ruled out all lengths below minLength.
    while (code > table->maxcode[l]) {
        ++l;
        code = int32_t(Peek(*s, l));
    }
    Consume(*s, l);
    // No code matched: 17 bits are dropped and symbol 0 is returned. That means no DC difference,
    // or the end of the block for AC.
    if (l > 16) {
        if (!jp->warnedBadCode) {
            std::fprintf(stderr, "WARNING: JWRN_HUFF_BAD_CODE\n");
            jp->warnedBadCode = 1;
        }
        return 0;
    }
    return table->huff->values[(code + table->valoffset[l]) & 0xFF];
}

// The hot loop keeps the bit buffer and its count in registers; they go
// back into the state only around the (rare) calls that take its address.
struct HotBits {
    uint64_t buffer;
    int bits;
};

static inline void Refill(JpegBitState& s, HotBits& h)
{
    // The common case inline: a word without 0xFF (see Huff_Fill).
    if (s.marker == 0 && s.left >= 8) {
        const uint64_t word = LoadBigEndian64(s.data);
        if (!HasFF(word)) {
            // DecodeBlock calls this with fewer than 32 bits, so k is at least 4 and one word is
            // enough to get back above 32.
            const int k = (64 - h.bits) >> 3;
            h.buffer |= word >> h.bits;
            s.data += k;
            s.left -= k;
            h.bits += 8 * k;
            return;
        }
    }
    s.buffer = h.buffer;
    s.bits = h.bits;
    Huff_Fill(&s);
    h.buffer = s.buffer;
    h.bits = s.bits;
}

static inline uint32_t Peek(const HotBits& h, int n)
{
    return uint32_t(h.buffer >> (64 - n));
}

static inline void Consume(HotBits& h, int n)
{
    h.buffer <<= n;
    h.bits -= n;
}

static inline int DecodeSymbol(JpegBitState& s, HotBits& h, JpegDecoder* jp, const JpegDecTable* t)
{
    const uint16_t e = t->fastSym[Peek(h, JPEG_FAST_BITS)];
    if (e) {
        Consume(h, e >> 8);
        return e & 0xFF;
    }
    s.buffer = h.buffer;
    s.bits = h.bits;
    // Codes of up to JPEG_FAST_BITS bits would have hit fastSym, so the search starts one bit
    // longer. The call may refill, hence the copying both ways.
    const int sym = Huff_DecodeSlow(&s, jp, t, JPEG_FAST_BITS + 1);
    h.buffer = s.buffer;
    h.bits = s.bits;
    return sym;
}

// Decodes one block; put(natural index, coefficient) receives each value.
// Before each symbol the buffer holds at least 32 bits, enough for a code
// and its extra bits. True when an AC coefficient was put.
template <class Put>
static inline bool DecodeBlock(JpegBitState& s, JpegDecoder* jp, const JpegDecTable* dc,
                               const JpegDecTable* ac, int32_t& pred, Put&& put)
{
    HotBits h = {s.buffer, s.bits};
    if (h.bits < 32)
        Refill(s, h);
    int sym = DecodeSymbol(s, h, jp, dc);
    if (sym) {
        const int r = int(Peek(h, sym));
        Consume(h, sym);
        // The stream holds the difference from the previous block of the same component; pred
        // refers to that component's running value.
        pred += Extend(r, sym);
    }
    put(0, pred);
    bool anyAC = false;
    for (int k = 1; k <= 63; ++k) {
        if (h.bits < 32)
            Refill(s, h);
        const int32_t f = ac->fastAC[Peek(h, JPEG_FAST_BITS)];
        if (f) {
            // The run can carry k from 63 to at most 78, still inside the 80 entries of
            // JPEG_NaturalOrder, whose tail maps to position 63.
            k += (f >> 8) & 0xFF;
            Consume(h, f & 0xFF);
            put(JPEG_NaturalOrder[k], f >> 16);
            anyAC = true;
            continue;
        }
        sym = DecodeSymbol(s, h, jp, ac);
        const int run = sym >> 4, size = sym & 15;
        if (size) {
            k += run;
            const int r = int(Peek(h, size));
            Consume(h, size);
            put(JPEG_NaturalOrder[k], Extend(r, size));
            anyAC = true;
        } else {
            // Size 0 with run 15 skips sixteen zeros, fifteen here and one by the loop's own step.
            // Any other run ends the block.
            if (run != 15)
                break;
            k += 15;
        }
    }
    s.buffer = h.buffer;
    s.bits = h.bits;
    return anyAC;
}

static inline void LoadState(const JpegDecoder* jp, JpegBitState& s)
{
    s.data = jp->data;
    s.left = jp->bytesLeft;
    s.buffer = jp->bitBuffer;
    s.bits = jp->validBits;
    s.padBits = jp->padBits;
    s.marker = jp->pendingMarker;
}

static inline void StoreState(JpegDecoder* jp, const JpegBitState& s)
{
    jp->data = s.data;
    jp->bytesLeft = s.left;
    jp->bitBuffer = s.buffer;
    jp->validBits = s.bits;
    jp->padBits = s.padBits;
    jp->pendingMarker = s.marker;
    // Bits taken from the zero padding mean the data ended before this MCU
    // did: it is finished with zero bits and the rest of the frame is empty.
    if (s.bits < s.padBits && !jp->exhausted) {
        std::fprintf(stderr, "WARNING: JWRN_HIT_MARKER\n");
        jp->exhausted = 1;
    }
}

// Stores coefficients in natural order without dequantising them. Only decoded positions are
// written, so the blocks must be zero beforehand; once the data is exhausted they are left
// untouched.
int Huff_DecodeMCU(JpegDecoder* jp)
{
    if (jp->exhausted)
        return 1;
    JpegBitState s;
    LoadState(jp, s);
    const int blocks = jp->blocksPerMCU < 6 ? jp->blocksPerMCU : 6;
    for (int b = 0; b < blocks; ++b) {
        int16_t* out = jp->blocks[b];
        DecodeBlock(s, jp, jp->blockDC[b], jp->blockAC[b], jp->dcPred[jp->component[b] & 3],
                    [out](int k, int v) { out[k] = int16_t(v); });
    }
    StoreState(jp, s);
    return 1;
}

// ---- One frame.

static void FillBlock(uint8_t* out, int rowLength, uint8_t value)
{
    for (int r = 0; r < 8; ++r)
        std::memset(out + r * rowLength, value, 8);
}

int DecodeJPEG(const uint8_t* data, GfxPage* page, int32_t count)
{
    JpegDecoder* jp = &jpeg;
    if (!jp->valid || !ColorConvert || !data || !page) {
        if (!jp->warnedSkip)
            GLogging(LOG_ERR, "JPEG! Frame skipped: %s.\n",
                     !jp->valid ? "no usable video header" : (!ColorConvert ? "no converter chosen" : "no data"));
        jp->warnedSkip = 1;
        return 0;
    }
    jp->data = data;
    jp->bytesLeft = count < 0 ? 0 : count;
    Huff_ProcessRestart(jp);

    // The frame loop decodes each block straight into a dequantised block
    // and runs the inverse DCT at once, while the block is still in cache.
    alignas(32) int32_t dq[64] = {};
    // Blocks 0 to 3 are the 2x2 luma group and use the first multiplier table; blocks 4 and 5 are
    // Cb and Cr and share the second.
    const int32_t* mult[6] = {Multiplier[0], Multiplier[0], Multiplier[0], Multiplier[0], Multiplier[1],
                              Multiplier[1]};
    const JpegIdctKernel kernel = idct_mKernel;
    JpegBitState s;
    for (int m = 0; m < jp->mcuRows; ++m) {
        for (int n = 0; n < jp->mcusPerRow; ++n) {
            // An MCU covers 16x16 luma and 8x8 chroma samples. For m = 1 and n = 2 the luma starts
            // at row 16, column 32, and the chroma at row 8, column 16.
            uint8_t* out[6] = {
                jp->yPlane + 16 * m * JPEG_PLANE_W + 16 * n,
                jp->yPlane + 16 * m * JPEG_PLANE_W + 16 * n + 8,
                jp->yPlane + (16 * m + 8) * JPEG_PLANE_W + 16 * n,
                jp->yPlane + (16 * m + 8) * JPEG_PLANE_W + 16 * n + 8,
                jp->cbPlane + 8 * m * JPEG_CPLANE_W + 8 * n,
                jp->crPlane + 8 * m * JPEG_CPLANE_W + 8 * n,
            };
            // Every MCU after the one in which the data ran out becomes mid-grey, so no samples of
            // an earlier frame remain there.
            if (jp->exhausted) {
                for (int b = 0; b < 6; ++b)
                    FillBlock(out[b], b < 4 ? JPEG_PLANE_W : JPEG_CPLANE_W, 128);
                continue;
            }
            LoadState(jp, s);
            for (int b = 0; b < 6; ++b) {
                const int32_t* q = mult[b];
                uint64_t nonzero = 0;  // positions written
                const bool ac = DecodeBlock(s, jp, jp->blockDC[b], jp->blockAC[b], jp->dcPred[jp->component[b] & 3],
                                            [&](int k, int v) {
                                                dq[k] = int32_t(int16_t(v)) * q[k];
                                                nonzero |= uint64_t(1) << k;
                                            });
                const int rowLength = b < 4 ? JPEG_PLANE_W : JPEG_CPLANE_W;
                // All paths leave dq zero for the next block.
                if (ac) {
                    // Bit k of nonzero is natural position k, so the low eight bits are the first
                    // row and every eighth bit is the first column. Positions 0, 1 and 5 take the
                    // row path; 0, 8 and 24 take the column path.
                    if (!(nonzero & ~uint64_t(0xFF)))
                        IDCT_RowOnly(dq, out[b], rowLength);
                    else if (!(nonzero & ~uint64_t(0x0101010101010101)))
                        IDCT_ColumnOnly(dq, out[b], rowLength);
                    else
                        kernel(dq, out[b], rowLength);
                } else {
                    // With DC alone all 64 samples are equal, so one lookup replaces the
                    // transform. The mask wraps negative values to the upper end of the index
                    // range: -64 >> 5 is -2, which becomes 1022.
                    FillBlock(out[b], rowLength, range_limit[(dq[0] >> 5) & 1023]);
                    dq[0] = 0;
                }
            }
            // Must follow each MCU, since it sets the exhausted flag that the next pass tests.
            StoreState(jp, s);
        }
    }
    ColorConvert(jp, page);
    return 1;
}
