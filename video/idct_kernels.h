// Kernels of the inverse DCT and the colour converters, one set per
// instruction level (scalar, SSE2, AVX2). Chosen once through pointers.
#pragma once

#include <cstdint>

#include "video/jpeg.h"

// Which SIMD kernels this target compiles. SSE2 wherever the compiler
// targets it (every x86-64; WebAssembly with -msimd128 -msse2 maps it onto
// its own SIMD). AVX2 only on x86 compilers that can turn it on for one
// file; the processor's feature test then decides at run time. Every other
// target (arm64, plain WebAssembly) has the scalar kernels alone.
#if defined(__SSE2__)
#define JPEG_HAVE_SSE2 1
#else
#define JPEG_HAVE_SSE2 0
#endif
#if JPEG_HAVE_SSE2 && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define JPEG_HAVE_AVX2 1
#else
#define JPEG_HAVE_AVX2 0
#endif

// Rows of the converters. Chroma contributions come per chroma sample:
// cr = Cr_R_tab[cr], cg = Cb_G_tab[cb] + Cr_G_tab[cr], cb = Cb_B_tab[cb].
// layout: 1 = 5-6-5, 2 = 5-5-5 (SIMD packs by formula); 0 = pack through
// the packing tables (scalar kernels only).
// Each kernel converts `rows` rows of n samples (n a multiple of 32),
// source row r at y + r * yStride and output row r at out + r * outStride,
// all with the same chroma row.
struct JpegRowKernels {
    // One pixel per sample; chroma per 2 samples.
    void (*row1)(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg,
                 const int16_t* cb, uint16_t* out, int outStride, int n, int layout);
    // Each sample twice, and each output row `copies` times on the page rows
    // below one another.
    void (*row2)(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg,
                 const int16_t* cb, uint16_t* out, int outStride, int copies, int n, int layout);
    // One pixel per sample; chroma per 4 samples (interpolated rows).
    void (*row4)(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg,
                 const int16_t* cb, uint16_t* out, int outStride, int n, int layout);
    // out[2x] = avg(s[x], t[x]), out[2x+1] = avg(s[x], t[x+1]) for x < n
    // (n a multiple of 16; reads t[n]).
    void (*expand)(const uint8_t* s, const uint8_t* t, uint8_t* out, int n);
    // Chroma contributions of n chroma samples (a multiple of 16).
    void (*chroma)(const uint8_t* cb, const uint8_t* cr, int16_t* outR, int16_t* outG, int16_t* outB, int n);
};
// The chroma tables computed by formula, for the SIMD chroma kernels:
// table[i] = sign(c) * ((|c| * multiplier) >> 24), c = i - 128. Set by
// JPEG_InitColorTables when the formula reproduces the tables exactly.
// The products stay below 2^32 (unsigned).
constexpr uint32_t JPEG_CR_R_MUL = 23521657;  // ceil(1.402   * 2^24)
constexpr uint32_t JPEG_CR_G_MUL = 11981282;  // ceil(0.71414 * 2^24)
constexpr uint32_t JPEG_CB_G_MUL = 5773712;   // ceil(0.34414 * 2^24)
constexpr uint32_t JPEG_CB_B_MUL = 29729227;  // ceil(1.772   * 2^24)
extern bool jpeg_mChromaByFormula;
// |c| <= 128 and the multipliers below 2^25 let 16-bit lanes do it:
// (|c| * m) >> 24 = ((|c| * (m >> 16)) + ((|c| * (m & 0xFFFF)) >> 16)) >> 8,
// every term below 2^16.
void ChromaScalar(const uint8_t* cb, const uint8_t* cr, int16_t* outR, int16_t* outG, int16_t* outB, int n);
extern JpegRowKernels jpeg_mRows;

void IDCT_Scalar(int32_t* block, uint8_t* out, int rowLength);
// Sparse blocks, exactly as the full transform: only row 0 nonzero (all
// eight rows come out alike), or only column 0 (each row is flat). Both
// clear what they read.
void IDCT_RowOnly(int32_t* block, uint8_t* out, int rowLength);
void IDCT_ColumnOnly(int32_t* block, uint8_t* out, int rowLength);
void IDCT_SSE2(int32_t* block, uint8_t* out, int rowLength);
void IDCT_AVX2(int32_t* block, uint8_t* out, int rowLength);

void JPEG_RowsScalar(JpegRowKernels* k);
void JPEG_RowsSSE2(JpegRowKernels* k);
void JPEG_RowsAVX2(JpegRowKernels* k);
