// Whole frames: header parsing and its refusals, the fast frame loop against
// the plain decoding steps, and pictures against libjpeg-turbo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "base/log.h"
#include "jpeg_reference.h"
#include "jpeg_test_pictures.h"
#include "jpeg_test_stream.h"
#include "support/core_support.h"
#include "video/aaf_jpeg.h"
#include "video/jpeg.h"
#include "video/picture.h"

namespace {

using core_test::LogCapture;

// Declared inside the kernel loops, so the best kernels are back before the next reference decode,
// even if an ASSERT leaves the test from within the loop.
struct KernelGuard {
    ~KernelGuard() { JPEG_SelectKernels(JPEG_BestKernel()); }
};

using Page = std::vector<GfxPage>;
// A caller that wants to notice untouched pixels passes a fill and compares with a second page
// filled the same way.
Page NewPage(GfxPage fill = 0)
{
    return Page(size_t(GFX_PAGE_W) * GFX_PAGE_H, fill);
}

// The picture number depends on both the index and the quality, so the frames of one video differ.
// The encoder gets bare pointers into pics, which are collected once pics is complete and stay
// valid until the call returns. A failure is recorded but v is still returned, so callers go on
// with what it holds.
AafJpegVideo Encode(int quality, int frames, int height = 200)
{
    std::vector<std::vector<uint8_t>> pics;
    std::vector<const uint8_t*> ptrs;
    for (int i = 0; i < frames; ++i)
        pics.push_back(jpegtest_Picture(320, height, i * 5 + quality));
    for (auto& p : pics)
        ptrs.push_back(p.data());
    AafJpegVideo v;
    std::string error;
    EXPECT_TRUE(aaf_EncodeJpegVideo(ptrs, 320, height, quality, &v, &error)) << error;
    return v;
}

// Parses the header, then picks the converter. The converter is set even when the header was
// refused, and the result reports the header alone.
bool Init(const std::vector<uint8_t>& header, int mode = 1)
{
    const int ok = InitJPEG(header.data(), int32_t(header.size()));
    JPEG_SetConverter(mode);
    return ok == 1;
}

// The plain steps: MCU decoding into coefficient blocks, the reference
// inverse DCT and the reference converter.
void ReferenceDecode(const std::vector<uint8_t>& scan, GfxPage* page, int mode)
{
    // The scan pointer and byte count are in place before the restart step, which runs once per
    // frame ahead of the first MCU.
    jpeg.data = scan.data();
    jpeg.bytesLeft = int32_t(scan.size());
    Huff_ProcessRestart(&jpeg);
    for (int m = 0; m < jpeg.mcuRows; ++m)
        for (int n = 0; n < jpeg.mcusPerRow; ++n) {
            // Cleared for each MCU so that no coefficient of the previous one can leak into this
            // one's transform.
            std::memset(jpeg.blocks, 0, sizeof jpeg.blocks);
            // An ASSERT in a helper returns from the helper alone. The caller would carry on and
            // then fail on the page comparison.
            ASSERT_EQ(Huff_DecodeMCU(&jpeg), 1);
            // An MCU covers 16 x 16 luminance samples: m = 1, n = 2 starts at row 16, column 32.
            // Blocks 0 to 3 fill it left to right, then top to bottom, which is why the offsets
            // are 8 samples and 8 rows.
            uint8_t* y = jpeg.yPlane + 16 * m * JPEG_PLANE_W + 16 * n;
            ref::Idct(jpeg.blocks[0], Multiplier[0], y, JPEG_PLANE_W);
            ref::Idct(jpeg.blocks[1], Multiplier[0], y + 8, JPEG_PLANE_W);
            ref::Idct(jpeg.blocks[2], Multiplier[0], y + 8 * JPEG_PLANE_W, JPEG_PLANE_W);
            ref::Idct(jpeg.blocks[3], Multiplier[0], y + 8 * JPEG_PLANE_W + 8, JPEG_PLANE_W);
            // Chrominance has half the resolution both ways, so the same MCU is one 8 x 8 block at
            // row 8, column 16 of each plane, scaled with multiplier set 1.
            ref::Idct(jpeg.blocks[4], Multiplier[1], jpeg.cbPlane + 8 * m * JPEG_CPLANE_W + 8 * n, JPEG_CPLANE_W);
            ref::Idct(jpeg.blocks[5], Multiplier[1], jpeg.crPlane + 8 * m * JPEG_CPLANE_W + 8 * n, JPEG_CPLANE_W);
        }
    // Conversion waits until the planes are complete, because the interpolating mode also reads
    // samples from the next row, which may belong to the next MCU row.
    ref::Convert(jpeg, page, mode);
}

class JpegFrames : public testing::Test {
protected:
    void SetUp() override { InitColor(65536); }
};

// The reference page is made once per frame and mode, then each kernel level must reproduce it bit
// for bit. Both pages start from the same fill, so pixels outside the picture are compared too.
TEST_F(JpegFrames, FastLoopMatchesThePlainSteps)
{
    for (int quality : {50, 75, 95}) {
        const AafJpegVideo v = Encode(quality, 2);
        for (int mode = 1; mode <= 4; ++mode) {
            ASSERT_TRUE(Init(v.header, mode));
            for (size_t f = 0; f < v.frames.size(); ++f) {
                Page want = NewPage(0x0841);
                ReferenceDecode(v.frames[f], want.data(), mode);
                for (int level = JPEG_KERNEL_SCALAR; level <= JPEG_BestKernel(); ++level) {
                    KernelGuard guard;
                    JPEG_SelectKernels(level);
                    Page got = NewPage(0x0841);
                    ASSERT_EQ(DecodeJPEG(v.frames[f].data(), got.data(), int32_t(v.frames[f].size())), 1);
                    ASSERT_TRUE(got == want) << "quality " << quality << " mode " << mode << " level " << level;
                }
            }
        }
    }
}

// libjpeg-turbo's fast integer decode without fancy upsampling, packed.
std::vector<uint16_t> LibjpegDecode(const AafJpegVideo& v, size_t f, int* w, int* h)
{
    // The header ends with the start-of-scan segment and a frame is the scan with its end marker,
    // so joined they form a complete JPEG file.
    std::vector<uint8_t> file = v.header;
    file.insert(file.end(), v.frames[f].begin(), v.frames[f].end());
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be attached before the decompressor is created, since creation can
    // already report errors. The standard one ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    // The library reads from this buffer without copying it, so file must stay unchanged until
    // decompression has finished.
    jpeg_mem_src(&cinfo, file.data(), (unsigned long)file.size());
    jpeg_read_header(&cinfo, TRUE);
    // These settings have to come after jpeg_read_header, which fills in the defaults, and before
    // jpeg_start_decompress, which acts on them.
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *w = int(cinfo.output_width);
    *h = int(cinfo.output_height);
    std::vector<uint8_t> row(size_t(*w) * 3);
    std::vector<uint16_t> out;
    // The library advances output_scanline itself as rows are read. The rows must be read to the
    // end before jpeg_finish_decompress may be called.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (int x = 0; x < *w; ++x)
            out.push_back(uint16_t(rgb2b16(row[3 * x + 2], row[3 * x + 1], row[3 * x])));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// Peak signal-to-noise ratio in decibels over the three channels; higher means closer. Both
// pictures must have the same, non-zero number of pixels, because the loop runs over a and indexes
// b with it.
double Psnr(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Unpacks 5-6-5 to the 8-bit scale, so one step of a 5-bit channel counts as 8 and one of
        // green as 4. If every channel were off by 8, the mean square would be 64 and the result
        // about 30 dB.
        const int ca[3] = {(a[i] >> 11) << 3, ((a[i] >> 5) & 63) << 2, (a[i] & 31) << 3};
        const int cb[3] = {(b[i] >> 11) << 3, ((b[i] >> 5) & 63) << 2, (b[i] & 31) << 3};
        for (int c = 0; c < 3; ++c)
            se += double(ca[c] - cb[c]) * (ca[c] - cb[c]);
    }
    const double mse = se / (3.0 * double(a.size()));
    // Identical pictures would divide by zero, so they get 99 instead.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(JpegFrames, CloseToLibjpegTurbo)
{
    for (int quality : {50, 65, 80, 95}) {
        const AafJpegVideo v = Encode(quality, 3);
        ASSERT_TRUE(Init(v.header, 1));
        for (size_t f = 0; f < v.frames.size(); ++f) {
            Page page = NewPage();
            ASSERT_EQ(DecodeJPEG(v.frames[f].data(), page.data(), int32_t(v.frames[f].size())), 1);
            int w, h;
            const std::vector<uint16_t> lib = LibjpegDecode(v, f, &w, &h);
            // The sizes are asserted before any pixels are gathered, so both vectors given to Psnr
            // hold 64000 entries.
            ASSERT_EQ(w, 320);
            ASSERT_EQ(h, 200);
            std::vector<uint16_t> ours;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x)
                    ours.push_back(page[size_t(140 + y) * GFX_PAGE_W + size_t(160 + x)]);
            // Mode 1 draws the picture at its own size with its corner at 160,140, so the samples
            // line up one to one with the library's rows.
            const double psnr = Psnr(ours, lib);
            // 40 dB allows a mean squared error of about 6.5 on the 0 to 255 scale, less than one
            // step of a 5-bit channel in every sample.
            EXPECT_GE(psnr, 40.0) << "quality " << quality << " frame " << f;
            // The key is the same for the frames of one quality, so the report keeps the value of
            // the last frame.
            RecordProperty("psnr_q" + std::to_string(quality), std::to_string(psnr));
        }
    }
}

TEST_F(JpegFrames, EarlyEndGivesGreyOnceAndTheNextFrameIsWhole)
{
    const AafJpegVideo v = Encode(75, 1);
    ASSERT_TRUE(Init(v.header, 1));
    Page whole = NewPage();
    ASSERT_EQ(DecodeJPEG(v.frames[0].data(), whole.data(), int32_t(v.frames[0].size())), 1);

    // Cut the scan in the middle and end it with a marker.
    std::vector<uint8_t> cut(v.frames[0].begin(), v.frames[0].begin() + long(v.frames[0].size() / 2));
    // A cut can fall right behind an 0xFF data byte. Left in place, that byte would run into the
    // marker added next, so trailing ones are removed first.
    while (!cut.empty() && cut.back() == 0xFF)
        cut.pop_back();
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    Page page = NewPage();
    testing::internal::CaptureStderr();
    ASSERT_EQ(DecodeJPEG(cut.data(), page.data(), int32_t(cut.size())), 1);
    // The whole captured text is compared, so the warning must appear exactly once however many
    // blocks are missing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: JWRN_HIT_MARKER\n");
    // The last MCU row is flat mid-grey in every plane.
    for (int y = 192; y < 208; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(jpeg.yPlane[y * 320 + x], 128);
    // The same MCU row in the half-size chrominance planes: rows 96 to 103, 160 samples wide.
    for (int i = 96 * 160; i < 104 * 160; ++i) {
        ASSERT_EQ(jpeg.cbPlane[i], 128);
        ASSERT_EQ(jpeg.crPlane[i], 128);
    }
    // The picture's last pixel, 319,199, lands at 160 + 319 = 479 and 140 + 199 = 339.
    EXPECT_EQ(page[size_t(339) * GFX_PAGE_W + 479], uint16_t(rgb2b16(128, 128, 128)));

    // The same cut, limited by the byte count instead of a marker: the
    // reader stops at the count (the vector is exactly that long).
    std::vector<uint8_t> exact(cut.begin(), cut.end() - 2);
    Page counted = NewPage();
    testing::internal::CaptureStderr();
    ASSERT_EQ(DecodeJPEG(exact.data(), counted.data(), int32_t(exact.size())), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: JWRN_HIT_MARKER\n");
    EXPECT_TRUE(counted == page);

    // Nothing of the early end may carry over: the next full frame gives the same page as before
    // the cut and logs no warning.
    Page again = NewPage();
    testing::internal::CaptureStderr();
    ASSERT_EQ(DecodeJPEG(v.frames[0].data(), again.data(), int32_t(v.frames[0].size())), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(again == whole);
}

// DC values are coded as differences from the previous block, so predictions left over from frame
// 1 would shift the brightness of the third decode. Frame 0 is decoded on both sides of frame 1 to
// expose that.
TEST_F(JpegFrames, PredictionsStartFreshEveryFrame)
{
    const AafJpegVideo v = Encode(70, 2);
    ASSERT_TRUE(Init(v.header, 2));
    Page first = NewPage(), second = NewPage(), third = NewPage();
    ASSERT_EQ(DecodeJPEG(v.frames[0].data(), first.data(), int32_t(v.frames[0].size())), 1);
    ASSERT_EQ(DecodeJPEG(v.frames[1].data(), second.data(), int32_t(v.frames[1].size())), 1);
    ASSERT_EQ(DecodeJPEG(v.frames[0].data(), third.data(), int32_t(v.frames[0].size())), 1);
    // Guards the test itself: if the two frames looked alike, the comparison below would prove
    // nothing.
    EXPECT_FALSE(first == second);
    EXPECT_TRUE(first == third);
}

TEST_F(JpegFrames, EncoderSplitsHeaderAndScan)
{
    const AafJpegVideo v = Encode(80, 2, 208);
    ASSERT_GE(v.header.size(), 4u);
    EXPECT_EQ(v.header[0], 0xFF);
    EXPECT_EQ(v.header[1], 0xD8);
    // The header ends with the start-of-scan segment (three components).
    const size_t sos = v.header.size() - 14;
    // With three components the segment is 14 bytes: marker 2, length 2, component count 1, three
    // pairs of id and tables, and 3 closing bytes.
    EXPECT_EQ(v.header[sos], 0xFF);
    EXPECT_EQ(v.header[sos + 1], 0xDA);
    for (const auto& f : v.frames) {
        ASSERT_GE(f.size(), 2u);
        EXPECT_EQ(f[f.size() - 2], 0xFF);
        EXPECT_EQ(f[f.size() - 1], 0xD9);
    }
    EXPECT_TRUE(Init(v.header, 4));
    // 208 / 16 = 13 rows of 320 / 16 = 20 MCUs. Each MCU has four luminance blocks and one for
    // each chrominance component, in the order listed below.
    EXPECT_EQ(jpeg.mcuRows, 13);
    EXPECT_EQ(jpeg.mcusPerRow, 20);
    EXPECT_EQ(jpeg.blocksPerMCU, 6);
    const int components[6] = {0, 0, 0, 0, 1, 2};
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(jpeg.component[b], components[b]);

    std::vector<uint8_t> rgb(640 * 200 * 3);
    AafJpegVideo wide;
    std::string error;
    // A width other than 320 is refused with a message that names the required one.
    EXPECT_FALSE(aaf_EncodeJpegVideo({rgb.data()}, 640, 200, 75, &wide, &error));
    EXPECT_NE(error.find("320"), std::string::npos);
}

// ---- Header parsing limits.

std::vector<uint8_t> Segment(int code, const std::vector<uint8_t>& body)
{
    // Marker and length are written high byte first. The length counts its own two bytes but not
    // the marker, so a body of 2 bytes is stored as 4.
    std::vector<uint8_t> s = {uint8_t(code >> 8), uint8_t(code), uint8_t((body.size() + 2) >> 8),
                              uint8_t(body.size() + 2)};
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

// Inserts right behind the two bytes of the start-of-image marker, ahead of the header's own
// tables. The header is taken by value, so the caller's copy stays as it was.
std::vector<uint8_t> WithAfterSOI(std::vector<uint8_t> h, const std::vector<uint8_t>& extra)
{
    h.insert(h.begin() + 2, extra.begin(), extra.end());
    return h;
}

TEST_F(JpegFrames, HeadersOutsideTheScopeAreRefused)
{
    const std::vector<uint8_t> good = jt::Header(jt::HeaderSpec());
    struct Case {
        const char* name;
        std::vector<uint8_t> header;
        const char* log;
    };
    std::vector<Case> cases;
    // Builds a header that differs from the default specification in just the one property the
    // case is about, so the refusal can be pinned on it.
    const auto spec = [](auto change) {
        jt::HeaderSpec s;
        change(s);
        return jt::Header(s);
    };
    cases.push_back({"width 319", spec([](jt::HeaderSpec& s) { s.width = 319; }), "picture 319x200"});
    cases.push_back({"height 0", spec([](jt::HeaderSpec& s) { s.height = 0; }), "picture 320x0"});
    cases.push_back({"height 209", spec([](jt::HeaderSpec& s) { s.height = 209; }), "picture 320x209"});
    cases.push_back({"4:4:4", spec([](jt::HeaderSpec& s) { s.sampling[0] = 0x11; }), "2x2 1x1 1x1"});
    cases.push_back({"grey", spec([](jt::HeaderSpec& s) { s.components = 1; }), "segment FFC0 shorter"});
    cases.push_back({"progressive", spec([](jt::HeaderSpec& s) { s.sofCode = 0xC2; }), "frame type FFC2"});
    cases.push_back({"restart interval", WithAfterSOI(good, Segment(0xFFDD, {0, 8})), "restart intervals"});
    cases.push_back({"segment over 2000 bytes", WithAfterSOI(good, Segment(0xFFE0, std::vector<uint8_t>(2100, 1))),
                     "segment FFE0 too long"});
    cases.push_back({"short DHT", WithAfterSOI(good, Segment(0xFFC4, {0x00, 1, 2})), "segment FFC4 shorter"});
    cases.push_back({"ends inside a segment", std::vector<uint8_t>(good.begin(), good.end() - 5), "ends inside"});
    // Dropping 14 bytes removes exactly the start-of-scan segment, while the 5 dropped in the case
    // before leave it cut in the middle.
    cases.push_back({"no start of scan", std::vector<uint8_t>(good.begin(), good.end() - 14), "no start-of-scan"});
    // The length field says 0x4000 = 16384 bytes in a header of six.
    cases.push_back({"unknown segment past the end", {0xFF, 0xD8, 0xFF, 0xE3, 0x40, 0x00}, "runs past"});
    // Within the start-of-scan segment, bytes 0 to 4 are marker, length and count, 5 and 6 belong
    // to the first component, 7 is the second one's id and 8 its table numbers.
    std::vector<uint8_t> badTable = good;
    badTable[badTable.size() - 14 + 8] = 0x44;  // Cb's scan tables: DC 4, AC 4
    cases.push_back({"scan names Huffman table 4", badTable, "JERR_NO_HUFF_TABLE(4)"});
    // A table the scan uses that does not build (two codes of length 1).
    cases.push_back({"chroma AC table does not build", spec([](jt::HeaderSpec& s) { s.ac[1] = jt::Huff{{2}, {0, 1}}; }),
                     "JERR_BAD_HUFF_TABLE"});
    // Two codes of length 2 are fine as lengths. What fails is the symbol 16, since a DC size
    // category goes up to 15.
    cases.push_back({"luma DC table does not build", spec([](jt::HeaderSpec& s) { s.dc[0] = jt::Huff{{0, 2}, {3, 16}}; }),
                     "JERR_BAD_HUFF_TABLE"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good header goes in first, so the case also shows that a refused one withdraws the
        // tables of the video before it.
        ASSERT_TRUE(Init(good));
        LogCapture log;
        EXPECT_FALSE(Init(c.header));
        EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
        // Frames of a refused video are skipped and leave the page alone.
        std::vector<uint8_t> scan(100, 0);
        Page page = NewPage(7);
        // Drops the refusal's own message, leaving just what the two decode calls write for the
        // exact comparison below.
        log.Clear();
        EXPECT_EQ(DecodeJPEG(scan.data(), page.data(), 100), 0);
        EXPECT_EQ(DecodeJPEG(scan.data(), page.data(), 100), 0);
        EXPECT_TRUE(page == NewPage(7));
        EXPECT_EQ(log.Text(), "JPEG! Frame skipped: no usable video header.\n");  // once per video
    }
}

TEST_F(JpegFrames, TolerableHeaderOddities)
{
    const AafJpegVideo v = Encode(75, 1);
    Page want = NewPage();
    ASSERT_TRUE(Init(v.header));
    ASSERT_EQ(DecodeJPEG(v.frames[0].data(), want.data(), int32_t(v.frames[0].size())), 1);
    // An APP1 segment whose contents look like a DQT is stepped over whole;
    // tables beyond the decoder's (DQT 2, DHT 5) are ignored with a line.
    std::vector<uint8_t> app1Body = {0xFF, 0xDB, 0x00, 0x43, 0x00};
    // The body starts with FF DB and the length of a one-table segment. A parser that searched for
    // markers instead of using the APP1 length would load filler bytes as table 0.
    app1Body.resize(80, 0x77);
    std::vector<uint8_t> extra = Segment(0xFFE1, app1Body);
    // One id byte and 64 values. The body begins behind the four bytes of marker and length, so
    // index 4 is the id.
    std::vector<uint8_t> dqt2 = Segment(0xFFDB, std::vector<uint8_t>(65, 1));
    dqt2[4] = 2;
    extra.insert(extra.end(), dqt2.begin(), dqt2.end());
    // The high digit 1 means AC and the low digit is the table number. Sixteen code counts follow,
    // here one code of length 1, and then its single symbol.
    std::vector<uint8_t> dht5 = {0x15};
    dht5.resize(17, 0);
    dht5[1] = 1;
    dht5.push_back(0);
    const std::vector<uint8_t> dht = Segment(0xFFC4, dht5);
    extra.insert(extra.end(), dht.begin(), dht.end());
    // Counts that sum to more than a table holds (300 codes) for AC table 3,
    // which the scan does not use.
    std::vector<uint8_t> dht300 = {0x13};
    dht300.resize(17, 0);
    dht300[16] = 150, dht300[15] = 150;
    // The 300 symbols are really present, so the segment's length agrees with its counts and the
    // refusal has to come from the total exceeding 256.
    dht300.resize(17 + 300, 1);
    const std::vector<uint8_t> over = Segment(0xFFC4, dht300);
    extra.insert(extra.end(), over.begin(), over.end());
    LogCapture log;
    ASSERT_TRUE(Init(WithAfterSOI(v.header, extra)));
    EXPECT_NE(log.Text().find("Skipping segment FFE1"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Quantisation table 2 out of range"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("JERR_NO_HUFF_TABLE(5)"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("JERR_BAD_HUFF_TABLE"), std::string::npos) << log.Text();
    Page got = NewPage();
    ASSERT_EQ(DecodeJPEG(v.frames[0].data(), got.data(), int32_t(v.frames[0].size())), 1);
    // The same page as with the plain header proves that none of the inserted segments changed a
    // table the scan uses.
    EXPECT_TRUE(got == want);

    // A scan that is not sequential is warned about and decoded as if it were.
    jt::HeaderSpec s;
    // A sequential scan ends at coefficient 63, so 62 is enough to trigger the warning.
    s.se = 62;
    log.Clear();
    EXPECT_TRUE(Init(jt::Header(s)));
    EXPECT_EQ(log.Text(), "WARNING: JWRN_NOT_SEQUENTIAL!\n");
}

TEST_F(JpegFrames, ConverterChoice)
{
    const AafJpegVideo v = Encode(75, 1);
    ASSERT_TRUE(Init(v.header, 3));
    EXPECT_EQ(ColorConvert, JPEG_ToB16_Ilace);
    // 0 and 5 lie just outside the valid modes 1 to 4 and must leave the choice alone. Mode 3 was
    // set first, so a fall back to another converter would show.
    JPEG_SetConverter(0);
    JPEG_SetConverter(5);
    EXPECT_EQ(ColorConvert, JPEG_ToB16_Ilace);
    JPEG_SetConverter(1);
    EXPECT_EQ(ColorConvert, JPEG_ToB16_Orig);
    JPEG_SetConverter(2);
    EXPECT_EQ(ColorConvert, JPEG_ToB16_Double);
    JPEG_SetConverter(4);
    EXPECT_EQ(ColorConvert, JPEG_ToB16_IPolate);
}

}  // namespace
