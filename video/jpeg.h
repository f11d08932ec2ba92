// Frame JPEG decoder for AAF videos (baseline, one set of tables per video).
//
// The video header frame carries the JPEG header segments (start of image up
// to and including the start-of-scan segment) once; InitJPEG parses them.
// Every JPEG frame then carries only the entropy-coded scan data that follows
// the start-of-scan segment, up to and including the end-of-image marker;
// DecodeJPEG turns it into B16 pixels in the page through the converter that
// JPEG_SetConverter chose for the video mode.
//
// Scope: baseline Huffman, 8-bit, three components Y Cb Cr sampled 2x2 1x1
// 1x1, 320 pixels wide, 1 to 208 rows, no restart intervals. Anything else
// is refused when the header is parsed and the video's frames are skipped.
#pragma once

#include <cstdint>

#include "gui/gfx.h"

// Builds the YCbCr colour tables; InitColor calls it after the packing tables.
void JPEG_InitColorTables();

// YCbCr contributions, indexed by the 8-bit sample (chroma centred on 128).
extern int32_t Y_tab[256];
extern int32_t Cr_R_tab[256];
extern int32_t Cr_G_tab[256];
extern int32_t Cb_G_tab[256];
extern int32_t Cb_B_tab[256];

// Zig-zag to natural order, 64 entries followed by 16 entries of 63.
extern const uint8_t JPEG_NaturalOrder[80];

constexpr int JPEG_PLANE_W = 320;   // luminance plane row length
constexpr int JPEG_PLANE_H = 208;   // 13 MCU rows
constexpr int JPEG_CPLANE_W = 160;  // chroma plane row length
constexpr int JPEG_CPLANE_H = 104;
constexpr int JPEG_MARKERDATA = 2000;  // variable part of one header segment
constexpr int JPEG_MAX_BLOCKS = 10;    // blocks per MCU the record can list
constexpr int JPEG_FAST_BITS = 10;     // lookahead of the fast symbol tables

// ---- Header segment records: marker code, then the segment's fixed part,
// 16-bit fields in host order once FixStruct has run. Packed, because the
// fixed part is copied into them byte for byte.
struct __attribute__((packed)) JpegBlockMarker {
    uint16_t marker;
};
struct __attribute__((packed)) JpegBlockDQT {
    uint16_t marker;
    uint16_t length;
    uint8_t table;  // precision (high nibble, not examined), table number
};
struct __attribute__((packed)) JpegBlockDHT {
    uint16_t marker;
    uint16_t length;
    uint8_t table;  // bit 4: AC table; low nibble: table number
    uint8_t counts[16];
};
struct __attribute__((packed)) JpegFrameComponent {
    uint8_t id;
    uint8_t sampling;  // horizontal (high nibble), vertical (low nibble)
    uint8_t qtable;
};
struct __attribute__((packed)) JpegBlockSOF {
    uint16_t marker;
    uint16_t length;
    uint8_t precision;
    uint16_t height;
    uint16_t width;
    uint8_t components;
    JpegFrameComponent component[3];
};
struct __attribute__((packed)) JpegBlockAPP0 {
    uint16_t marker;
    uint16_t length;
    uint8_t identifier[5];
    uint16_t version;
    uint8_t units;
    uint16_t xdensity;
    uint16_t ydensity;
    uint8_t thumbWidth;
    uint8_t thumbHeight;
};
struct __attribute__((packed)) JpegScanComponent {
    uint8_t id;
    uint8_t tables;  // DC table (high nibble), AC table (low nibble)
};
struct __attribute__((packed)) JpegBlockSOS {
    uint16_t marker;
    uint16_t length;
    uint8_t components;
    JpegScanComponent component[3];
    uint8_t ss;
    uint8_t se;
    uint8_t ahal;
};

extern JpegBlockMarker Block_SOI;
extern JpegBlockMarker Block_EOI;
extern JpegBlockDQT Block_DQT;
extern JpegBlockDHT Block_DHT;
extern JpegBlockSOF Block_SOF;
extern JpegBlockAPP0 Block_APP0;
extern JpegBlockSOS Block_SOS;

struct JpegDecoder;

struct JpegMarker {
    void* block;          // the segment's record
    int32_t fixedLength;  // bytes of the fixed part, length field included
    uint32_t code;        // 0xFFxx
    uint8_t* data;        // buffer for the variable part (markerdata)
    int (*handler)(JpegMarker* entry, JpegDecoder* jpeg);
};
extern JpegMarker Marker[7];
extern uint8_t markerdata[JPEG_MARKERDATA];

// ---- Huffman tables.
struct JpegHuffTable {
    uint8_t bits[17];  // bits[l]: number of codes of length l (1..16)
    uint8_t values[256];
};

// Decoding form of one Huffman table (T.81 Annex C) with lookaheads.
struct JpegDecTable {
    int32_t maxcode[18];    // largest code of each length, -1 if none; [17] sentinel
    int32_t valoffset[17];  // first value index minus first code, per length
    const JpegHuffTable* huff;
    int32_t lookLen[256];   // code length for an 8-bit lookahead, 0 if longer
    uint8_t lookVal[256];
    // Fast path over JPEG_FAST_BITS bits: (length << 8) | symbol, 0 if longer.
    uint16_t fastSym[1 << JPEG_FAST_BITS];
    // AC only: a whole coefficient when code and extra bits fit the lookahead:
    // value << 16 | run << 8 | total bits; 0 when not.
    int32_t fastAC[1 << JPEG_FAST_BITS];
};

// Bit reader state. The buffer is left-aligned: its top bit is the next bit.
struct JpegBitState {
    const uint8_t* data;  // next byte of scan data
    int32_t left;         // bytes still allowed
    uint64_t buffer;
    int32_t bits;         // valid bits in the buffer (zero padding included)
    int32_t padBits;      // zero bits appended after a marker or the end
    int32_t marker;       // pending marker (byte after 0xFF), -1 count ran out
};

// ---- The decoder record: everything lives here, nothing is allocated.
struct JpegDecoder {
    JpegBlockMarker* soi;
    JpegBlockDQT* dqt;
    JpegBlockDHT* dht;
    JpegBlockSOF* sof;
    JpegBlockSOS* sos;
    JpegBlockMarker* eoi;
    JpegBlockAPP0* app0;
    int32_t blocksPerMCU;
    int32_t component[JPEG_MAX_BLOCKS];  // frame component of each MCU block
    int32_t pendingMarker;               // marker byte met in the scan; 0 none
    JpegHuffTable dcHuff[4];
    JpegHuffTable acHuff[4];
    uint8_t qtable[2][64];               // natural order
    int32_t exhausted;                   // scan data of this frame ran out
    uint64_t bitBuffer;
    int32_t validBits;
    int32_t padBits;
    int32_t dcPred[4];
    JpegDecTable dcTable[4];
    JpegDecTable acTable[4];
    // Per block of the MCU: the decoding tables it uses (pointers rather than
    // copies keep the hot tables in the first-level cache).
    const JpegDecTable* blockDC[JPEG_MAX_BLOCKS];
    const JpegDecTable* blockAC[JPEG_MAX_BLOCKS];
    const uint8_t* data;
    int32_t bytesLeft;
    int32_t mcusPerRow;
    int32_t mcuRows;
    int32_t valid;          // 1 once a header in scope has been parsed
    int32_t warnedBadCode;  // one bad-code warning per frame
    int32_t warnedSkip;     // one "frame skipped" line per video
    alignas(32) int16_t blocks[6][64];
    alignas(32) uint8_t yPlane[JPEG_PLANE_W * JPEG_PLANE_H];
    alignas(32) uint8_t crPlane[JPEG_CPLANE_W * JPEG_CPLANE_H];
    alignas(32) uint8_t cbPlane[JPEG_CPLANE_W * JPEG_CPLANE_H];
};
extern JpegDecoder jpeg;

// ---- Header, frames, converter choice.
// Parses the header frame's size bytes. 1 when the video can be decoded;
// 0 (after a log line) when it is refused: its frames are then skipped.
int InitJPEG(const uint8_t* header, int32_t size);
// 1 Normal, 2 Double, 3 Interlaced, 4 Interpolated; other values keep the
// current converter.
void JPEG_SetConverter(int mode);
// Decodes one frame's scan data (at most count bytes) into the page.
int DecodeJPEG(const uint8_t* data, GfxPage* page, int32_t count);
extern int (*ColorConvert)(JpegDecoder* jpeg, GfxPage* page);

int FixStruct(void* block);
int Init_DQT(JpegMarker* entry, JpegDecoder* jpeg);
int Init_DHT(JpegMarker* entry, JpegDecoder* jpeg);

int Huff_InitDecoder(JpegDecoder* jpeg);
int Huff_MakeTable(JpegDecoder* jpeg, int isDC, int table, JpegDecTable* out);
int Huff_ProcessRestart(JpegDecoder* jpeg);
// Decodes one MCU into jpeg->blocks (which the caller has cleared).
int Huff_DecodeMCU(JpegDecoder* jpeg);
// Decodes one symbol bit by bit from minLength on; state->bits >= 17 or the
// reader pads with zeros. Reads at most 17 bits.
int Huff_DecodeSlow(JpegBitState* state, JpegDecoder* jpeg, const JpegDecTable* table,
                    int minLength);
// Fills the bit buffer to at least 57 bits (zero padding after a marker).
void Huff_Fill(JpegBitState* state);

// ---- Inverse DCT and colour conversion.
extern int32_t LuminanceMultiplier[64];
extern int32_t ChrominanceMultiplier[64];
extern int32_t* Multiplier[2];
extern uint8_t rl_table[1408];
extern uint8_t* range_limit;  // rl_table + 384

void iDCTinit(const uint8_t* qtables);  // 128 bytes: table 0 then table 1
void InitRLtable();
void InverseDCT(const int16_t* block, uint8_t* out, int set, int rowLength);

int JPEG_ToB16_Orig(JpegDecoder* jpeg, GfxPage* page);
int JPEG_ToB16_Double(JpegDecoder* jpeg, GfxPage* page);
int JPEG_ToB16_Ilace(JpegDecoder* jpeg, GfxPage* page);
int JPEG_ToB16_IPolate(JpegDecoder* jpeg, GfxPage* page);

// Kernels: chosen once at start (the best this build has and the processor
// runs); tests force a level to compare each one with the plain arithmetic.
enum { JPEG_KERNEL_SCALAR = 0, JPEG_KERNEL_SSE2 = 1, JPEG_KERNEL_AVX2 = 2 };
int JPEG_BestKernel();
// Selects the given level (clamped to what the build has and the processor
// runs); returns it.
int JPEG_SelectKernels(int level);
int JPEG_KernelLevel();
// 8x8 inverse DCT of a dequantised block (64 int32, natural order, 32-byte
// aligned); leaves the block all zero for the next one.
using JpegIdctKernel = void (*)(int32_t* block, uint8_t* out, int rowLength);
extern JpegIdctKernel idct_mKernel;
