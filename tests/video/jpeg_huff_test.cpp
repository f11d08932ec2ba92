// Huffman tables, the bit reader and MCU decoding of the frame decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "jpeg_test_stream.h"
#include "support/core_support.h"
#include "video/jpeg.h"

namespace {

using core_test::LogCapture;

void SetTable(JpegHuffTable* h, const jt::Huff& src)
{
    std::memset(h, 0, sizeof *h);
    for (int l = 0; l < 16; ++l)
        h->bits[l + 1] = src.bits[l];
    std::memcpy(h->values, src.values.data(), src.values.size());
}

TEST(JpegHuffTable, BuildsCanonicalCodesAndLookahead)
{
    SetTable(&jpeg.dcHuff[0], jt::StdDCLuma());
    JpegDecTable t;
    ASSERT_EQ(Huff_MakeTable(&jpeg, 1, 0, &t), 1);
    // Lengths 2 (one code), 3 (five), 4 .. 9 (one each): 00, 010..110, 1110, ...
    EXPECT_EQ(t.maxcode[1], -1);
    EXPECT_EQ(t.maxcode[2], 0);
    EXPECT_EQ(t.maxcode[3], 6);
    EXPECT_EQ(t.maxcode[4], 14);
    EXPECT_EQ(t.maxcode[9], 510);
    EXPECT_EQ(t.maxcode[10], -1);
    EXPECT_EQ(t.maxcode[17], 0xFFFFF);
    // "00" fills the 64 lookaheads 0x00..0x3F with value 0.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(t.lookLen[i], 2);
        EXPECT_EQ(t.lookVal[i], 0);
    }
    EXPECT_EQ(t.lookLen[0x40], 3);  // 010 -> 1
    EXPECT_EQ(t.lookVal[0x40], 1);
    EXPECT_EQ(t.lookLen[0xFE], 8);  // 11111110 -> 10
    EXPECT_EQ(t.lookVal[0xFE], 10);
    EXPECT_EQ(t.lookLen[0xFF], 0);  // 111111110 -> 11 is longer than 8 bits

    // The slow decoder walks the lengths: 111111110 is value 11.
    JpegBitState s = {};
    s.buffer = uint64_t(0x1FE) << (64 - 9);
    s.bits = 64;
    EXPECT_EQ(Huff_DecodeSlow(&s, &jpeg, &t, 1), 11);
    EXPECT_EQ(s.bits, 64 - 9);
}

TEST(JpegHuffTable, BadTablesAreRefusedAndLeftEmpty)
{
    struct Case {
        const char* name;
        jt::Huff table;
        bool dc;
    };
    jt::Huff tooMany{{}, {}};
    tooMany.bits[15] = 255;
    tooMany.bits[14] = 2;  // 257 codes
    const Case cases[] = {
        {"two codes of length 1", {{2}, {0, 1}}, false},
        {"overfull length 3", {{0, 3, 2}, {1, 2, 3, 4, 5}}, false},
        {"more than 256 codes", tooMany, false},
        {"DC value above 15", {{0, 2}, {3, 16}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        JpegHuffTable* h = c.dc ? &jpeg.dcHuff[1] : &jpeg.acHuff[1];
        std::memset(h, 0, sizeof *h);
        for (int l = 0; l < 16; ++l)
            h->bits[l + 1] = c.table.bits[l];
        for (size_t i = 0; i < c.table.values.size() && i < 256; ++i)
            h->values[i] = c.table.values[i];
        JpegDecTable t;
        EXPECT_EQ(Huff_MakeTable(&jpeg, c.dc, 1, &t), 0);
        EXPECT_EQ(log.Text(), "JERR_BAD_HUFF_TABLE\n");
        // Empty: every code is bad and decodes as 0 after 17 bits.
        for (int l = 1; l <= 16; ++l)
            EXPECT_EQ(t.maxcode[l], -1);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(t.lookLen[i], 0);
        JpegBitState s = {};
        s.bits = 64;
        testing::internal::CaptureStderr();
        jpeg.warnedBadCode = 0;
        EXPECT_EQ(Huff_DecodeSlow(&s, &jpeg, &t, 1), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: JWRN_HUFF_BAD_CODE\n");
        EXPECT_EQ(s.bits, 64 - 17);
    }
}

TEST(JpegHuffTable, TableNumberOutOfRange)
{
    LogCapture log;
    JpegDecTable t;
    EXPECT_EQ(Huff_MakeTable(&jpeg, 0, 4, &t), 0);
    EXPECT_EQ(log.Text(), "JERR_NO_HUFF_TABLE(4)\n");
}

// Destuffed bits of a scan, read naively, for comparison with the reader.
std::vector<int> NaiveBits(const std::vector<uint8_t>& data)
{
    std::vector<int> bits;
    for (size_t i = 0; i < data.size(); ++i) {
        int b = data[i];
        if (b == 0xFF) {
            size_t j = i + 1;
            while (j < data.size() && data[j] == 0xFF)
                ++j;
            if (j >= data.size() || data[j] != 0)
                break;  // marker
            i = j;
        }
        for (int k = 7; k >= 0; --k)
            bits.push_back((b >> k) & 1);
    }
    return bits;
}

JpegBitState Reader(const std::vector<uint8_t>& data)
{
    JpegBitState s = {};
    s.data = data.data();
    s.left = int32_t(data.size());
    return s;
}

TEST(JpegBitReader, StuffingAndMarkers)
{
    // FF 00 is one data byte FF; FF FF 00 likewise; FF FF FF D9 is one marker.
    const std::vector<uint8_t> data = {0xFF, 0x00, 0x12, 0xFF, 0xFF, 0x00, 0x34, 0xFF, 0xFF, 0xFF, 0xD9, 0x55};
    JpegBitState s = Reader(data);
    Huff_Fill(&s);
    EXPECT_EQ(s.marker, 0xD9);
    EXPECT_EQ(s.buffer >> 32, 0xFF12FF34u);
    EXPECT_EQ(s.buffer & 0xFFFFFFFFu, 0u);  // zero padding after the marker
    EXPECT_EQ(s.bits - s.padBits, 32);
    EXPECT_EQ(s.data, data.data() + 11);  // the byte after the marker is not read
}

TEST(JpegBitReader, CountRunningOutActsAsAMarker)
{
    const std::vector<uint8_t> data = {0xAB, 0xCD, 0xEF};
    JpegBitState s = Reader(data);
    Huff_Fill(&s);
    EXPECT_EQ(s.marker, -1);
    EXPECT_EQ(s.buffer >> 40, 0xABCDEFu);
    EXPECT_EQ(s.bits - s.padBits, 24);
    // A lone 0xFF at the very end is no data byte.
    const std::vector<uint8_t> ff = {0x11, 0xFF};
    s = Reader(ff);
    Huff_Fill(&s);
    EXPECT_EQ(s.marker, -1);
    EXPECT_EQ(s.bits - s.padBits, 8);
}

TEST(JpegBitReader, FastRefillMatchesByteReading)
{
    // Long runs without 0xFF (word refills) mixed with stuffed bytes.
    std::vector<uint8_t> data;
    uint32_t seed = 7;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        uint8_t b = uint8_t(seed >> 16);
        if (b == 0xFF || (i % 97) == 13)
            data.push_back(0xFF), b = 0;
        data.push_back(b);
    }
    data.push_back(0xFF);
    data.push_back(0xD9);
    const std::vector<int> want = NaiveBits(data);
    JpegBitState s = Reader(data);
    size_t pos = 0;
    int step = 1;
    while (pos < want.size()) {
        if (s.bits < 32)
            Huff_Fill(&s);
        const int n = int(std::min<size_t>(size_t(step), want.size() - pos));
        const uint32_t got = uint32_t(s.buffer >> (64 - n));
        uint32_t expect = 0;
        for (int k = 0; k < n; ++k)
            expect = expect << 1 | uint32_t(want[pos + size_t(k)]);
        ASSERT_EQ(got, expect) << "at bit " << pos;
        s.buffer <<= n;
        s.bits -= n;
        pos += size_t(n);
        step = step % 17 + 1;
    }
    Huff_Fill(&s);
    EXPECT_EQ(s.marker, 0xD9);
    EXPECT_EQ(s.bits, s.padBits);
}

class JpegMCU : public testing::Test {
protected:
    void SetUp() override
    {
        LogCapture log;
        const std::vector<uint8_t> header = jt::Header(jt::HeaderSpec());
        ASSERT_EQ(InitJPEG(header.data(), int32_t(header.size())), 1) << log.Text();
    }
    void Start(const std::vector<uint8_t>& scan)
    {
        scan_ = scan;
        jpeg.data = scan_.data();
        jpeg.bytesLeft = int32_t(scan_.size());
        Huff_ProcessRestart(&jpeg);
    }
    void Next()
    {
        std::memset(jpeg.blocks, 0, sizeof jpeg.blocks);
        ASSERT_EQ(Huff_DecodeMCU(&jpeg), 1);
    }
    std::vector<uint8_t> scan_;
};

// AC codes of the test table: 00 EOB, 01 size 1, 10 ZRL, 110 run 3 size 1,
// 1110 run 14 size 1. DC: the standard luminance table.
void EmptyBlock(jt::BitWriter& w)
{
    w.Put(0b00, 2);  // DC 0
    w.Put(0b00, 2);  // EOB
}

TEST_F(JpegMCU, RunsZeroRunEndOfBlockAndLastCoefficient)
{
    jt::BitWriter w;
    // Block 0: DC +3, run 3 -> k 4 = +1, ZRL, k 21 = -1, EOB.
    w.Put(0b011, 3), w.Put(0b11, 2);
    w.Put(0b110, 3), w.Put(1, 1);
    w.Put(0b10, 2);
    w.Put(0b01, 2), w.Put(0, 1);
    w.Put(0b00, 2);
    // Block 1: DC 0; four runs of 14 (k 15, 30, 45, 60), then k 61, 62, 63:
    // the block ends at coefficient 63 without an end of block.
    w.Put(0b00, 2);
    for (int i = 0; i < 4; ++i)
        w.Put(0b1110, 4), w.Put(1, 1);
    for (int i = 0; i < 3; ++i)
        w.Put(0b01, 2), w.Put(1, 1);
    EmptyBlock(w);
    EmptyBlock(w);
    // Cb: DC -2 (size 2, bits 01). Cr: empty.
    w.Put(0b011, 3), w.Put(0b01, 2), w.Put(0b00, 2);
    EmptyBlock(w);
    // Second MCU, block 0: runs to k 61, then run 3 steps past 63 and lands on 63.
    w.Put(0b00, 2);
    for (int i = 0; i < 4; ++i)
        w.Put(0b1110, 4), w.Put(1, 1);
    w.Put(0b01, 2), w.Put(0, 1);  // k 61 = -1
    w.Put(0b110, 3), w.Put(1, 1);  // k 62 + 3 -> 63
    for (int b = 1; b < 6; ++b)
        EmptyBlock(w);
    Start(w.Finish());

    Next();
    int16_t want0[64] = {};
    want0[0] = 3;
    want0[JPEG_NaturalOrder[4]] = 1;
    want0[JPEG_NaturalOrder[21]] = -1;
    EXPECT_EQ(std::memcmp(jpeg.blocks[0], want0, sizeof want0), 0);
    int16_t want1[64] = {};
    want1[0] = 3;  // the prediction carries over within a component
    for (int k : {15, 30, 45, 60, 61, 62, 63})
        want1[JPEG_NaturalOrder[k]] = 1;
    EXPECT_EQ(std::memcmp(jpeg.blocks[1], want1, sizeof want1), 0);
    EXPECT_EQ(jpeg.blocks[2][0], 3);
    EXPECT_EQ(jpeg.blocks[3][0], 3);
    EXPECT_EQ(jpeg.blocks[4][0], -2);
    EXPECT_EQ(jpeg.blocks[5][0], 0);
    for (int b = 2; b < 6; ++b)
        for (int k = 1; k < 64; ++k)
            EXPECT_EQ(jpeg.blocks[b][k], 0) << b << " " << k;

    Next();
    EXPECT_EQ(jpeg.blocks[0][0], 3);
    EXPECT_EQ(jpeg.blocks[0][JPEG_NaturalOrder[61]], -1);
    EXPECT_EQ(jpeg.blocks[0][63], 1);
    EXPECT_EQ(jpeg.blocks[4][0], -2);
    EXPECT_EQ(jpeg.exhausted, 0);
}

TEST_F(JpegMCU, HittingTheMarkerFinishesWithZerosOnce)
{
    jt::BitWriter w;
    w.Put(0b011, 3), w.Put(0b11, 2);  // DC +3, then the data ends
    std::vector<uint8_t> scan = w.out;
    scan.push_back(uint8_t(w.acc << (8 - w.n)));
    scan.push_back(0xFF);
    scan.push_back(0xD9);
    Start(scan);
    testing::internal::CaptureStderr();
    Next();
    EXPECT_EQ(jpeg.blocks[0][0], 3);
    for (int b = 1; b < 6; ++b)
        EXPECT_EQ(jpeg.blocks[b][0], b < 4 ? 3 : 0);  // zero bits: DC difference 0
    EXPECT_EQ(jpeg.exhausted, 1);
    Next();  // later MCUs are empty
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(jpeg.blocks[b][0], 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: JWRN_HIT_MARKER\n");
}

}  // namespace
