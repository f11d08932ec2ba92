/*
 * Checks JPEG loading and 16-bit colour packing by writing small pictures, loading them back and
 * comparing pixels and log lines. The file helpers create pictures with libjpeg and then cut or
 * patch their bytes, so that damaged input starts from a valid file. Colours are mostly compared
 * within a tolerance, because both JPEG and the 16-bit format lose precision. The base fixture
 * captures the log and resets the colour tables before each test; the derived one also moves into
 * a temporary directory, where pictures can be read from inside a package.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "base/endian.h"
#include "base/log.h"
#include "data/pack.h"
#include "gui/gfx.h"
#include "support/core_support.h"
#include "video/picture.h"

namespace {

std::string Temp(const char* name) { return std::string(::testing::TempDir()) + "tarvel_pic_" + name; }

// Writes a JPEG with libjpeg; px(x, y, samples) fills one pixel.
void WriteJpeg(const std::string& path, int w, int h, int comps, J_COLOR_SPACE in, J_COLOR_SPACE stored,
               const std::function<void(int, int, JSAMPLE*)>& px)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager has to be attached before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT macros return from the enclosing function without a value, so this helper must return
    // void.
    ASSERT_NE(f, nullptr);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = comps;
    c.in_color_space = in;
    // The defaults depend on in_color_space, so that is set first; they also choose a stored
    // colour space, so the wanted one is set afterwards.
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, stored);
    // Quality 100 makes the quantisation steps 1, which leaves mainly rounding and chroma
    // subsampling as sources of error.
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(w * comps));
    // jpeg_write_scanlines advances next_scanline, so it serves as both the loop counter and the y
    // given to px.
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x)
            px(x, int(c.next_scanline), &row[size_t(x * comps)]);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Finishing writes the last buffered bytes to f, and libjpeg does not close the stream, so
    // fclose comes last.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// A file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The count includes "." and ".." and the descriptor opendir itself holds, so it is only useful
// for comparing two calls.
int OpenFds()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (d && readdir(d))
        ++n;
    if (d)
        closedir(d);
    return n;
}

// The 8-bit components a B16 pixel stands for (top bits only).
struct Rgb {
    int r, g, b;
};
// Splits 5-6-5 bits and shifts them back up without filling the low bits: 0xFFFF becomes 248, 252,
// 248.
Rgb Unpack(B16 p) { return Rgb{(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3}; }
// The tolerance of 10 covers up to 7 lost in packing a 5-bit component, plus a little JPEG error.
void ExpectNear(B16 p, Rgb want, const char* what)
{
    Rgb got = Unpack(p);
    EXPECT_NEAR(got.r, want.r, 10) << what;
    EXPECT_NEAR(got.g, want.g, 10) << what;
    EXPECT_NEAR(got.b, want.b, 10) << what;
}

class Picture : public ::testing::Test {
protected:
    core_test::LogCapture log;
    // The tables are global and some tests switch to 32768 colours, so each test starts again from
    // 65536.
    void SetUp() override { InitColor(65536); }
};

TEST_F(Picture, PackingTablesForBothLayouts)
{
    // Covers full components, the largest values that still pack to zero and the first that do
    // not. For 8, 4, 8 each component contributes its lowest bit: 0x0800 + 0x0020 + 0x0001 =
    // 0x0821. With 32768 colours green has five bits too, so 7 also drops to 0.
    const struct {
        int colors, r, g, b;
        int want;
    } cases[] = {
        {65536, 255, 255, 255, 0xFFFF}, {65536, 255, 0, 0, 0xF800}, {65536, 0, 255, 0, 0x07E0},
        {65536, 0, 0, 255, 0x001F},     {65536, 7, 3, 7, 0},        {65536, 8, 4, 8, 0x0821},
        {32768, 255, 255, 255, 0x7FFF}, {32768, 255, 0, 0, 0x7C00}, {32768, 0, 255, 0, 0x03E0},
        {32768, 0, 0, 255, 0x001F},     {32768, 7, 7, 7, 0},
    };
    for (auto& c : cases) {
        InitColor(c.colors);
        EXPECT_EQ(nColors, c.colors);
        EXPECT_EQ(rgb2b16(c.b, c.g, c.r), c.want) << c.colors << ": " << c.r << "," << c.g << "," << c.b;
    }
}

TEST_F(Picture, TablesClampAndHoldEqualHalves)
{
    // The pointers start inside their tables, so out-of-range sums can be used as an index
    // directly: negative values read as 0, values above 255 read as 255.
    EXPECT_EQ(pR_tab[-1], 0u);
    EXPECT_EQ(pR_tab[-256], 0u);
    EXPECT_EQ(pG_tab[256], pG_tab[255]);
    EXPECT_EQ(pG_tab[511], pG_tab[255]);
    EXPECT_EQ(pB_tab[300], pB_tab[255]);
    EXPECT_EQ(pR_tab, R_tab + 256);
    // Entries 256 to 511 are those for components 0 to 255; each holds the same 16-bit value in
    // its upper and lower half.
    for (int i = 256; i < 512; ++i) {
        EXPECT_EQ(R_tab[i] >> 16, R_tab[i] & 0xFFFF) << i;
        EXPECT_EQ(G_tab[i] >> 16, G_tab[i] & 0xFFFF) << i;
        EXPECT_EQ(B_tab[i] >> 16, B_tab[i] & 0xFFFF) << i;
    }
    EXPECT_EQ(rgb2b16(255, 0, 0), 0x001F);  // blue comes first
    EXPECT_EQ(rgb2b16(0x1FF, 0, 0), 0x001F);  // arguments are taken as 8 bits
}

TEST_F(Picture, ColourPictureKeepsItsSizeAndColours)
{
    const std::string path = Temp("colour.jpg");
    // The colour borders at x = 32 and y = 16 lie on 16-pixel block edges, so no block mixes two
    // colours. A height of 37 is no multiple of 8, which shows that the padding rows are not
    // counted.
    WriteJpeg(path, 64, 37, 3, JCS_RGB, JCS_YCbCr, [](int x, int y, JSAMPLE* s) {
        const bool left = x < 32, top = y < 16;
        s[0] = left ? 255 : 0;
        s[1] = top ? 0 : 255;
        s[2] = left ? 0 : 255;
    });
    GfxImg* img = LoadJPEG(path.c_str());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 64);
    EXPECT_EQ(img->height, 37);
    // Pixels are indexed as y * width + x; the samples sit well inside their quadrants, away from
    // any blending at the borders.
    ExpectNear(img->pixels[4 * 64 + 8], Rgb{255, 0, 0}, "top left red");
    ExpectNear(img->pixels[4 * 64 + 56], Rgb{0, 0, 255}, "top right blue");
    ExpectNear(img->pixels[30 * 64 + 8], Rgb{255, 255, 0}, "bottom left yellow");
    ExpectNear(img->pixels[30 * 64 + 56], Rgb{0, 255, 255}, "bottom right cyan");
    gfx_FreeImg(img);
    std::remove(path.c_str());
}

TEST_F(Picture, GreyAndCmykPicturesAreConverted)
{
    const std::string grey = Temp("grey.jpg");
    WriteJpeg(grey, 16, 16, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, [](int x, int, JSAMPLE* s) { s[0] = x < 8 ? 128 : 255; });
    GfxImg* img = LoadJPEG(grey.c_str());
    ASSERT_NE(img, nullptr);
    ExpectNear(img->pixels[5 * 16 + 2], Rgb{128, 128, 128}, "grey");
    // An exact match is possible here: a flat grey block has no chroma and survives quality 100
    // unchanged.
    EXPECT_EQ(img->pixels[5 * 16 + 13], 0xFFFF);
    gfx_FreeImg(img);
    std::remove(grey.c_str());

    // Adobe-style inverted inks: stored 255 - ink, red is C=0 M=Y=100%.
    for (J_COLOR_SPACE stored : {JCS_CMYK, JCS_YCCK}) {
        const std::string cmyk = Temp("cmyk.jpg");
        // libjpeg converts to YCCK itself when asked, so the same CMYK samples test both stored
        // forms.
        WriteJpeg(cmyk, 16, 16, 4, JCS_CMYK, stored, [](int x, int, JSAMPLE* s) {
            const bool red = x < 8;
            s[0] = red ? 255 : 255;  // no cyan
            s[1] = red ? 0 : 255;    // magenta on the left
            s[2] = red ? 0 : 255;    // yellow on the left
            // Without coloured ink only black darkens the right half; 127 of 255 is left as light,
            // hence the expected grey of 127.
            s[3] = red ? 255 : 127;  // right: half black, no colour: grey
        });
        img = LoadJPEG(cmyk.c_str());
        ASSERT_NE(img, nullptr) << stored;
        ExpectNear(img->pixels[5 * 16 + 2], Rgb{255, 0, 0}, "cmyk red");
        ExpectNear(img->pixels[5 * 16 + 13], Rgb{127, 127, 127}, "cmyk grey");
        gfx_FreeImg(img);
        std::remove(cmyk.c_str());
    }
}

TEST_F(Picture, MissingFileIsLogged)
{
    EXPECT_EQ(LoadJPEG("no/such/picture.jpg"), nullptr);
    EXPECT_TRUE(log.Has("JPEG! Unable to open no/such/picture.jpg in gamedata.idx.\n"));
}

TEST_F(Picture, NotAJpegFailsQuietlyOnStderrAndClosesTheFile)
{
    const std::string path = Temp("text.jpg");
    WriteAll(path, std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'});
    const int fds = OpenFds();
    ::testing::internal::CaptureStderr();
    // libjpeg's standard error manager prints to stderr, so the capture shows whether messages go
    // to the log instead.
    EXPECT_EQ(LoadJPEG(path.c_str()), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // A fatal libjpeg error does not return to the call that caused it, so the file has to be
    // closed on the error path as well.
    EXPECT_EQ(OpenFds(), fds);
    // This must be an ASSERT, since the checks below index the last two lines.
    ASSERT_GE(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines().back(), "JPEG! Error sent by JPEG lib.\n");
    // With position 0, rfind can match only at the start, making this a prefix test that leaves
    // the library's wording open.
    EXPECT_EQ(log.Lines()[log.Lines().size() - 2].rfind("JPEG! ", 0), 0u);  // the library's own message
    std::remove(path.c_str());

    WriteAll(path, {});
    EXPECT_EQ(LoadJPEG(path.c_str()), nullptr);
    EXPECT_TRUE(log.Has("JPEG! Error sent by JPEG lib.\n"));
    std::remove(path.c_str());
}

TEST_F(Picture, TruncatedPictureLoadsWithAWarning)
{
    const std::string path = Temp("cut.jpg");
    WriteJpeg(path, 64, 64, 3, JCS_RGB, JCS_YCbCr, [](int x, int y, JSAMPLE* s) {
        s[0] = JSAMPLE(x * 4);
        s[1] = JSAMPLE(y * 4);
        s[2] = 100;
    });
    std::vector<uint8_t> bytes = ReadAll(path);
    // Keeping two thirds leaves the headers whole and cuts the image data. libjpeg treats that as
    // a warning and still delivers every row, so the full size is expected below.
    bytes.resize(bytes.size() * 2 / 3);
    WriteAll(path, bytes);
    ::testing::internal::CaptureStderr();
    GfxImg* img = LoadJPEG(path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 64);
    EXPECT_EQ(img->height, 64);
    EXPECT_TRUE(log.Has("JPEG! Warning: "));
    gfx_FreeImg(img);
    std::remove(path.c_str());
}

TEST_F(Picture, CorruptHeaderSizesAreRefused)
{
    const std::string path = Temp("huge.jpg");
    WriteJpeg(path, 8, 8, 3, JCS_RGB, JCS_YCbCr, [](int, int, JSAMPLE* s) { s[0] = s[1] = s[2] = 9; });
    std::vector<uint8_t> bytes = ReadAll(path);
    // Start-of-frame: FF C0, length, precision, height, width.
    size_t sof = 0;
    // The bound keeps sof + 8, the last byte patched below, inside the file.
    for (size_t i = 0; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    // Zero can mean "not found" because a JPEG begins with FF D8, never with this marker.
    ASSERT_NE(sof, 0u);
    // 60000 x 60000: a header the library accepts, far beyond any page.
    bytes[sof + 5] = bytes[sof + 7] = 0xEA;
    // Sizes are stored high byte first: 0xEA * 256 + 0x60 = 60000.
    bytes[sof + 6] = bytes[sof + 8] = 0x60;
    WriteAll(path, bytes);
    EXPECT_EQ(LoadJPEG(path.c_str()), nullptr);
    EXPECT_TRUE(log.Has("too large (60000x60000)"));
    // 65535 x 65535 is beyond the library's own limit.
    bytes[sof + 5] = bytes[sof + 6] = bytes[sof + 7] = bytes[sof + 8] = 0xFF;
    WriteAll(path, bytes);
    // Without clearing, a line from the previous load could satisfy the check below.
    log.Clear();
    EXPECT_EQ(LoadJPEG(path.c_str()), nullptr);
    EXPECT_TRUE(log.Has("JPEG! Error sent by JPEG lib.\n"));

    // Zero height is the library's error.
    bytes[sof + 5] = bytes[sof + 6] = 0;
    WriteAll(path, bytes);
    log.Clear();
    EXPECT_EQ(LoadJPEG(path.c_str()), nullptr);
    EXPECT_TRUE(log.Has("JPEG! Error sent by JPEG lib.\n"));
    std::remove(path.c_str());
}

// A game directory whose "gamedata.idx" lists entries of one package file.
class PackagedPicture : public Picture {
protected:
    // old stays empty until the working directory is known, which tells TearDown whether there is
    // one to go back to.
    std::string old, dir;
    void SetUp() override
    {
        Picture::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old = cwd;
        // mkdtemp replaces the six X characters in place, so dir then holds the real name.
        dir = Temp("pkg_XXXXXX");
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        PackFileFlushCache();
    }
    void TearDown() override
    {
        // These names are relative, so the files go before leaving the directory; rmdir then needs
        // it empty.
        std::remove("gamedata.idx");
        std::remove("pics.pak");
        std::remove("whole.jpg");
        if (!old.empty()) {
            EXPECT_EQ(chdir(old.c_str()), 0);
        }
        rmdir(dir.c_str());
        PackFileFlushCache();
        Picture::TearDown();
    }
    // Writes a 12-byte header and 64-byte records: a 56-byte name, the offset and the size. Two
    // entries give a count of 3, with the package's own record, and 12 + 3 * 64 = 204 bytes.
    void WriteIndex(const std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>>& entries)
    {
        std::vector<uint8_t> idx = {'Z', 'P', 'K', 'G'};
        le_Append32(idx, 12);
        le_Append32(idx, uint32_t(entries.size() + 1));
        auto entry = [&](const std::string& name, int32_t off, int32_t size) {
            std::string n = name;
            n.resize(56, '\0');
            idx.insert(idx.end(), n.begin(), n.end());
            le_Append32(idx, uint32_t(off));
            le_Append32(idx, uint32_t(size));
        };
        // The package's own record comes before its entries and has -1 for both offset and size.
        entry("pics.pak", -1, -1);
        for (auto& e : entries)
            entry(e.first, e.second.first, e.second.second);
        WriteAll("gamedata.idx", idx);
    }
};

TEST_F(PackagedPicture, LoadsFromInsideAPackageAndNeverReadsPastItsEntry)
{
    WriteJpeg("whole.jpg", 32, 32, 3, JCS_RGB, JCS_YCbCr, [](int x, int y, JSAMPLE* s) {
        s[0] = JSAMPLE(x * 8);
        s[1] = JSAMPLE(255 - y * 8);
        s[2] = JSAMPLE((x ^ y) * 8);
    });
    std::vector<uint8_t> jpeg = ReadAll("whole.jpg");
    // Loaded as a loose file, before any index exists, to serve as the reference.
    GfxImg* plain = LoadJPEG("whole.jpg");
    ASSERT_NE(plain, nullptr);

    // Package: 100 bytes of something else, the picture, the picture again.
    std::vector<uint8_t> pak(100, 0xAB);
    pak.insert(pak.end(), jpeg.begin(), jpeg.end());
    pak.insert(pak.end(), jpeg.begin(), jpeg.end());
    WriteAll("pics.pak", pak);
    const int32_t n = int32_t(jpeg.size());
    // "cut.jpg" starts at the second copy but declares only half its length.
    WriteIndex({{"a.jpg", {100, n}}, {"cut.jpg", {100 + n, n / 2}}});
    // The index was written after the first load, so anything remembered from before has to go.
    PackFileFlushCache();

    GfxImg* packed = LoadJPEG("a.jpg");
    ASSERT_NE(packed, nullptr);
    ASSERT_EQ(packed->width, 32);
    // The same bytes decode to the same pixels, so no tolerance is needed.
    EXPECT_TRUE(std::equal(plain->pixels, plain->pixels + 32 * 32, packed->pixels));
    // Has to be checked before "cut.jpg" is loaded, which does log a warning.
    EXPECT_FALSE(log.Has("JPEG! Warning"));

    // An entry holding half a picture ends there, although the rest of the
    // bytes follow in the package.
    GfxImg* cut = LoadJPEG("cut.jpg");
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(log.Has("JPEG! Warning: "));
    // Reading on past the entry would find the rest of the second copy and give a picture equal to
    // plain.
    EXPECT_FALSE(std::equal(plain->pixels, plain->pixels + 32 * 32, cut->pixels));
    gfx_FreeImg(plain);
    gfx_FreeImg(packed);
    gfx_FreeImg(cut);
}

}  // namespace
