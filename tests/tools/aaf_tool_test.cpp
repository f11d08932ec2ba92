// Round trips of "tarvelkit aaf": pictures built into AAF files by the tool
// and decoded by the engine's reader, codecs, player and background
// animations give back the pictures; info, frames and bench report on them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "data/pack.h"
#include "gui/gfx.h"
#include "kit_pictures.h"
#include "kit_shell.h"
#include "support/core_support.h"
#include "video/aaf.h"
#include "video/backanim.h"
#include "video/codecs.h"
#include "video/jpeg.h"
#include "video/picture.h"

#include <jpeglib.h>

namespace fs = std::filesystem;

namespace {

using kit_test::Shell;

// The macro is a string literal joined to the name at compile time. Commands are built by
// appending to this path, so what follows has to start with a space.
const std::string kit = TARVEL_BINARY_DIR "/tarvelkit";

using kit_test::Picture;

// Pictures that change a little from one to the next: a textured
// background, a moving box and scattered pixels (short runs, long gaps).
std::vector<Picture> Sequence(int w, int h, int n, unsigned seed)
{
    // One picture is altered in place and copied out at each step, so earlier boxes and scattered
    // pixels remain in the later pictures until the last one is blacked out.
    std::vector<Picture> out;
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
    unsigned s = seed;
    // A linear congruential generator on wrapping unsigned arithmetic: the same seed gives the
    // same pictures on each run. The upper bits are returned, as values from 0 to 32767.
    auto rnd = [&] { return s = s * 1103515245u + 12345u, (s >> 16) & 0x7FFF; };
    for (size_t i = 0; i < p.rgb.size(); ++i)
        p.rgb[i] = uint8_t(rnd());
    for (int k = 0; k < n; ++k) {
        // The box is 7 wide and 5 high and moves two columns and one row a step: for k = 2 it
        // covers columns 4 to 10 and rows 2 to 6, with the colour 80, 90, 100.
        for (int y = k; y < k + 5 && y < h; ++y)
            for (int x = 2 * k; x < 2 * k + 7 && x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    p.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = uint8_t(40 * k + 10 * c);
        for (int j = 0; j < 9; ++j) {
            // Since rnd() stops at 32767, a picture with more pixels than 32768 gets its scattered
            // changes in the first 32768 of them.
            const size_t at = size_t(rnd() % unsigned(w * h)) * 3;
            p.rgb[at] ^= 0xFF;
        }
        // With n = 1 the only picture is also the last, so callers asking for a single picture get
        // a black one.
        if (k == n - 1) {
            // The last picture is black: its bitmask frame must still give
            // every pixel.
            std::fill(p.rgb.begin(), p.rgb.end(), 0);
        }
        out.push_back(p);
    }
    return out;
}

void WritePpm(const std::string& path, const Picture& p)
{
    std::ofstream f(path, std::ios::binary);
    // The extra line starting with # makes the tool's reader cope with a comment inside the PPM
    // header.
    f << "P6\n# made by the test\n" << p.w << " " << p.h << "\n255\n";
    f.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
}

void WriteBmp(const std::string& path, const Picture& p)
{
    // BMP rows are padded to a multiple of four bytes: 37 pixels take 111 bytes and are stored in
    // 112.
    const size_t row = (size_t(p.w) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> b(54 + row * size_t(p.h), 0);
    // BMP header numbers are little-endian, so the low byte goes first whatever the host's byte
    // order.
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, uint32_t(b.size()));
    // Pixel data starts after the 14-byte file header and the 40-byte info header, 54 bytes in
    // all.
    put(10, 54);
    put(14, 40);
    put(18, uint32_t(p.w));
    put(22, uint32_t(p.h));
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const uint8_t* s = &p.rgb[(size_t(y) * size_t(p.w) + size_t(x)) * 3];
            // A positive height means the bottom row is stored first, so row y lands at h - 1 - y.
            // The three bytes of a pixel go in as blue, green, red.
            uint8_t* d = &b[54 + size_t(p.h - 1 - y) * row + size_t(x) * 3];
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool is started on it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Reads a 24-bit BMP that the tool wrote, as rows of RGB.
bool ReadBmp(const std::string& path, Picture* out)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the vector empty and is turned away here too, before
    // a header byte is read.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return false;
    // The top byte is widened to unsigned before the shift, because a value of 128 or more shifted
    // by 24 would not fit a signed int.
    auto get = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24); };
    out->w = int(get(18));
    out->h = int(get(22));
    const size_t row = (size_t(out->w) * 3 + 3) & ~size_t(3);
    // The header's size is checked against the bytes actually read before the rows are copied, so
    // a truncated file gives false.
    if (b.size() < get(10) + row * size_t(out->h))
        return false;
    out->rgb.resize(size_t(out->w) * size_t(out->h) * 3);
    for (int y = 0; y < out->h; ++y)
        for (int x = 0; x < out->w; ++x) {
            const uint8_t* s = &b[get(10) + size_t(out->h - 1 - y) * row + size_t(x) * 3];
            uint8_t* d = &out->rgb[(size_t(y) * size_t(out->w) + size_t(x)) * 3];
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    return true;
}

// Gives each test a scratch directory and a blank-able page, and holds the two halves of a round
// trip: Inputs writes source pictures to disk for the tool, ExpectVideoGivesBack decodes the
// tool's output and compares it with the same pictures. Comparison is in 16-bit 5-6-5 colour, so
// the low bits lost in that packing do not count as differences.
class KitAaf : public ::testing::Test {
protected:
    core_test::ScratchDir dir;
    GfxPage* page = nullptr;
    void SetUp() override
    {
        // The colour mode is set before the page is allocated, and pixels are later compared as
        // 5-6-5 values.
        InitColor(65536);
        page = gfx_AllocNewPage();
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override { gfx_FreePage(page); }

    std::string Inputs(const std::vector<Picture>& pics, const std::string& stem)
    {
        // The returned list starts with a space and keeps picture order, so it can be put straight
        // after the options of a command. Reusing a stem overwrites the earlier files.
        std::string list;
        for (size_t i = 0; i < pics.size(); ++i) {
            // Every second picture as a BMP, to read both formats.
            const std::string name = stem + std::to_string(i) + (i % 2 ? ".bmp" : ".ppm");
            if (i % 2)
                WriteBmp(name, pics[i]);
            else
                WritePpm(name, pics[i]);
            list += " " + name;
        }
        return list;
    }

    // Plays the data part of a video the way the player draws it, into a
    // cleared page, and checks each picture against the source.
    void ExpectVideoGivesBack(const std::string& file, const std::vector<Picture>& pics, int* ids = nullptr)
    {
        ASSERT_EQ(VideoInit(320, 200), 1);
        ASSERT_EQ(VideoOpen(file.c_str()), 1);
        AAFHeader h{};
        int id;
        uint8_t* p = nullptr;
        // The header part is read up to the data marker. The size record is parsed as soon as it
        // comes by, because the next ReadFrame sets p anew.
        while ((id = ReadFrame(&p)) != 0 && id != AAF_ID_HEADER_DATA)
            if (id == AAF_ID_HEADER_ZAAF)
                h = aaf_ParseHeader(p, aaf_PayloadSize());
        // If no size record turned up, h is still zero and the test stops here, before a placement
        // is worked out from it.
        ASSERT_EQ(h.width, pics[0].w);
        int x, y;
        aaf_Placement(1, h.width, h.height, &x, &y);
        // Clearing happens once, before the first picture. Delta and bitmask frames build on what
        // is already on the page, so clearing between pictures would lose the unchanged pixels.
        gfx_ClearCP(0, page);
        size_t k = 0;
        while ((id = ReadFrame(&p)) != 0) {
            ASSERT_NE(id, AAF_FRAME_SKIPPED) << file;
            // Zero means that this frame put no picture on the page, so it is passed over without
            // advancing k.
            if (!aaf_DrawPicture(page, id, p, aaf_PayloadSize(), h.width, h.height, x, y))
                continue;
            if (ids)
                ids[k] = id;
            ASSERT_LT(k, pics.size());
            // The whole picture is compared, including pixels that a delta left alone, so an error
            // in an earlier frame cannot hide.
            for (int r = 0; r < pics[k].h; ++r)
                for (int c = 0; c < pics[k].w; ++c)
                    ASSERT_EQ(page[size_t(y + r) * GFX_PAGE_W + size_t(x + c)], pics[k].At565(c, r))
                        << file << " picture " << k << " at " << c << "," << r;
            ++k;
        }
        // Surplus pictures are caught inside the loop; this catches a video that ends too early.
        EXPECT_EQ(k, pics.size()) << file;
        VideoExit();
    }
};

TEST_F(KitAaf, VideosGiveBackTheirPictures)
{
    // 40 x 30 is a whole number of mask words; 37 x 23 is not.
    for (int size : {0, 1}) {
        const int w = size ? 37 : 40, h = size ? 23 : 30;
        const std::vector<Picture> pics = Sequence(w, h, 6, 7u + unsigned(size));
        const std::string list = Inputs(pics, "p");
        for (const char* kind : {"raw", "delta", "bitmask"}) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(w) + "x" + std::to_string(h));
            std::string out;
            ASSERT_EQ(Shell(kit + " aaf build -o v.aaf --kind " + kind + " --fps 25" + list, &out), 0);
            EXPECT_NE(out.find("v.aaf: 6 " + std::string(kind) + " frames of"), std::string::npos) << out;
            int ids[6] = {};
            ExpectVideoGivesBack("v.aaf", pics, ids);
            // The frame ids show that the requested coding was really used. Correct pixels alone
            // would also come from a tool that stored everything raw.
            const int want = std::string(kind) == "raw"     ? AAF_FRAME_B16RAW
                             : std::string(kind) == "delta" ? AAF_FRAME_DELTA
                                                            : AAF_FRAME_MBITMASK;
            int same = 0;
            for (int id : ids)
                same += id == want;
            // A bitmask frame whose size leaves mask bits in the first stored
            // pixel may fall back to delta; with whole mask words never.
            if (size == 0 || want != AAF_FRAME_MBITMASK)
                EXPECT_EQ(same, 6);
            else
                EXPECT_GE(same, 1);
        }
    }
}

TEST_F(KitAaf, DeltaFramesStoreOnlyTheChange)
{
    // Three pictures are made so that the second is not the last: the last is black, and changing
    // to it would touch nearly every pixel and spoil the size comparison.
    const std::vector<Picture> pics = Sequence(64, 48, 3, 3);
    const std::string list = Inputs(pics, "d");
    ASSERT_EQ(Shell(kit + " aaf build -o raw.aaf --kind raw" + list), 0);
    ASSERT_EQ(Shell(kit + " aaf build -o delta.aaf --kind delta" + list), 0);
    ASSERT_EQ(Shell(kit + " aaf build -o mask.aaf --kind bitmask" + list), 0);
    // Frame 2 changes a 7 x 5 box and a few pixels: the delta and bitmask
    // frames must be far smaller than the raw frame.
    auto second = [](const std::string& f) {
        EXPECT_EQ(VideoInit(320, 200), 1);
        EXPECT_EQ(VideoOpen(f.c_str()), 1);
        uint8_t* p;
        int id, n = 0;
        size_t size = 0;
        bool data = false;
        // Because && stops early, n counts only frames after the data marker. The size is taken
        // while the second of them is the current frame.
        while ((id = ReadFrame(&p)) != 0) {
            if (id == AAF_ID_HEADER_DATA)
                data = true;
            else if (data && ++n == 2)
                size = aaf_PayloadSize();
        }
        VideoExit();
        return size;
    };
    // The raw frame is two bytes for each pixel, 64 * 48 * 2 = 6144. Delta must stay below 768
    // bytes and bitmask below 1536.
    EXPECT_EQ(second("raw.aaf"), 64u * 48 * 2);
    EXPECT_LT(second("delta.aaf"), 64u * 48 * 2 / 8);
    EXPECT_LT(second("mask.aaf"), 64u * 48 * 2 / 4);
}

// Rows longer than one skip or run code: a 40000-pixel row needs several.
TEST_F(KitAaf, LongRowsSplitTheirCodes)
{
    std::vector<Picture> pics(3, Picture{40000, 1, std::vector<uint8_t>(40000 * 3)});
    for (size_t i = 0; i < pics[0].rgb.size(); ++i)
        pics[0].rgb[i] = uint8_t(i * 7 + 1);
    pics[1] = pics[0];
    // Flipping all eight bits also flips the bits kept in 5-6-5, so the change survives the
    // packing. Flipping just the low bits could vanish and leave nothing to encode.
    pics[1].rgb[0] ^= 0xFF;                  // column 0
    pics[1].rgb[39999 * 3 + 1] ^= 0xFF;      // the last column, 39998 pixels later
    pics[2] = pics[1];
    // The top bit of red is enough to change the packed value, which makes the whole row one
    // stretch of 40000 changed pixels.
    for (size_t i = 0; i < pics[2].rgb.size(); i += 3)
        pics[2].rgb[i] ^= 0x80;              // every pixel: one run is not enough
    const std::string list = Inputs(pics, "l");
    std::string err;
    ASSERT_EQ(Shell(kit + " aaf build -o l.aaf --kind delta" + list, nullptr, &err), 0) << err;
    // The width is reported on the error stream as a warning; the build still exits with 0.
    EXPECT_NE(err.find("larger than the 640x480 screen"), std::string::npos) << err;

    // The row is far wider than the page, so the frames are decoded into a buffer of their own. It
    // lives outside the loop because each delta applies to the picture before it.
    std::vector<B16> row(40000, 0);
    const FrameTarget t{row.data(), 40000, 1, 40000};
    ASSERT_EQ(VideoInit(320, 200), 1);
    ASSERT_EQ(VideoOpen("l.aaf"), 1);
    uint8_t* p;
    int id;
    size_t k = 0;
    std::vector<size_t> sizes;
    while ((id = ReadFrame(&p)) != 0) {
        if (id != AAF_FRAME_DELTA)
            continue;
        sizes.push_back(aaf_PayloadSize());
        EXPECT_EQ(DecodeDelta(t, p, aaf_PayloadSize(), 40000, 1, 0, 0), 1);
        for (int x = 0; x < 40000; ++x)
            ASSERT_EQ(row[size_t(x)], pics[k].At565(x, 0)) << "picture " << k << " column " << x;
        ++k;
    }
    VideoExit();
    // Other frame kinds were skipped, so a count of three also shows that the first picture was
    // stored as a delta.
    EXPECT_EQ(k, 3u);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_LE(sizes[1], 16u);  // two changed pixels: a few codes
}

TEST_F(KitAaf, BackgroundAnimationsGiveBackTheirPictures)
{
    // With a virtual clock, time moves only through clock_Advance, so each animation step falls
    // due exactly when the loop below wants it.
    clock_UseVirtual(0);
    const std::vector<Picture> pics = Sequence(37, 23, 5, 11);
    const std::string list = Inputs(pics, "b");
    GfxImg* image = gfx_AllocNewImg(GFX_PAGE_W, GFX_PAGE_H);
    ASSERT_NE(image, nullptr);
    // The global page pointer is lent the fixture's page for the length of the test.
    GfxPage* saved = gfx_mVPage;
    gfx_mVPage = page;
    for (const char* kind : {"raw", "delta", "bitmask"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(Shell(kit + " aaf build --backanim --at 900,700 --fps 5 -o b.aaf --kind " + std::string(kind) + list),
                  0);
        // Over a background of another colour: the first frame is complete.
        std::fill(image->pixels, image->pixels + size_t(GFX_PAGE_W) * GFX_PAGE_H, B16(0x1234));
        BackAnim* a = LoadBackAnim("b.aaf");
        ASSERT_NE(a, nullptr);
        // 5 frames a second make 1000 / 5 = 200 ms between steps.
        EXPECT_EQ(a->interval, 200);
        ASSERT_EQ(StartBackAnim(a, 1), 1);
        // Twice round the loop: after the end the first picture comes back.
        for (size_t k = 0; k < 2 * pics.size() + 1; ++k) {
            // Advance exactly one interval before each put; a larger jump would no longer match k
            // to one step.
            clock_Advance(200);
            PutBackAnim(image);
            if (k == pics.size())
                continue;  // the end frame's step
            const Picture& want = pics[k % (pics.size() + 1)];
            for (int r = 0; r < want.h; ++r)
                for (int c = 0; c < want.w; ++c)
                    ASSERT_EQ(image->pixels[size_t(700 + r) * GFX_PAGE_W + size_t(900 + c)], want.At565(c, r))
                        << "step " << k << " at " << c << "," << r;
            // The pixel right above the top left corner must keep the background colour, so
            // drawing one row too high is noticed.
            EXPECT_EQ(image->pixels[size_t(699) * GFX_PAGE_W + 900], 0x1234);
        }
        CloseBackAnim(a);
    }
    // TearDown frees the fixture's page, so the global must be pointed back before the test ends.
    gfx_mVPage = saved;
    gfx_FreeImg(image);
}

TEST_F(KitAaf, JpegVideoDecodesCloseToItsPictures)
{
    std::vector<Picture> pics;
    for (int k = 0; k < 3; ++k) {
        Picture p{320, 64, std::vector<uint8_t>(320 * 64 * 3)};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 320; ++x) {
                uint8_t* d = &p.rgb[(size_t(y) * 320 + size_t(x)) * 3];
                // Smooth ramps suit lossy coding and keep the error small. Red reaches 255 at x =
                // 319, green reaches 252 at y = 63, and blue tells the pictures apart with 0, 80
                // and 160.
                d[0] = uint8_t(x * 255 / 319), d[1] = uint8_t(y * 4), d[2] = uint8_t(80 * k);
            }
        pics.push_back(p);
    }
    const std::string list = Inputs(pics, "j");
    ASSERT_EQ(Shell(kit + " aaf build -o j.aaf --kind jpeg --quality 95" + list), 0);
    ASSERT_EQ(VideoInit(320, 200), 1);
    ASSERT_EQ(VideoOpen("j.aaf"), 1);
    uint8_t* p;
    int id;
    int decoded = 0;
    gfx_ClearCP(0, page);
    while ((id = ReadFrame(&p)) != 0) {
        // The JFIF header record sets up the decoder and has to be handled before the first JPEG
        // frame, which is why one loop watches for both ids.
        if (id == AAF_ID_HEADER_JFIF) {
            ASSERT_EQ(InitJPEG(p, int32_t(aaf_PayloadSize())), 1);
            JPEG_SetConverter(1);
        }
        if (id != AAF_FRAME_JPEG)
            continue;
        ASSERT_EQ(DecodeJPEG(p, page, int32_t(aaf_PayloadSize())), 1);
        const Picture& want = pics[size_t(decoded++)];
        long err = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 320; ++x) {
                // The decoder centres the picture on the 640x480 screen: (640 - 320) / 2 = 160
                // across and (480 - 64) / 2 = 208 down.
                const B16 v = page[size_t(208 + y) * GFX_PAGE_W + size_t(160 + x)];
                const uint16_t e = want.At565(x, y);
                // Errors are summed in steps of the 5-bit channels. Green has 6 bits, so its
                // difference is halved to weigh the same.
                err += std::abs((v >> 11) - (e >> 11)) + std::abs(((v >> 5) & 63) - ((e >> 5) & 63)) / 2 +
                       std::abs((v & 31) - (e & 31));
            }
        // The limit is the mean error of a pixel over its three channels together, not of one
        // channel.
        EXPECT_LT(double(err) / (320 * 64), 1.5) << "picture " << decoded;
    }
    EXPECT_EQ(decoded, 3);
    VideoExit();
}

TEST_F(KitAaf, SoundCommandsLandBeforeTheirPictures)
{
    const std::vector<Picture> pics = Sequence(16, 8, 3, 5);
    const std::string list = Inputs(pics, "s");
    // Pictures are numbered from 1 in the SLOT@PICTURE options. With three pictures, 4 names the
    // place after the last one and is accepted.
    ASSERT_EQ(Shell(kit + " aaf build -o s.aaf --sound snd/open.wav --mixer 5=snd/five.wav --mixer 127=snd/x.wav"
                          " --add 5@1 --queue 127@3 --stop 5@4" +
                          list),
              0);
    ASSERT_EQ(VideoInit(320, 200), 1);
    ASSERT_EQ(VideoOpen("s.aaf"), 1);
    std::vector<std::string> seen;
    uint8_t* p;
    int id;
    while ((id = ReadFrame(&p)) != 0) {
        std::string e = std::to_string(id);
        // These records begin with a 16-bit slot, low byte first, and carry the file name as a
        // zero-ended string from byte 8.
        if (id == AAF_ID_SOUND_PLAY || id == AAF_ID_SOUND_MIXER)
            e += " " + std::to_string(p[0] | p[1] << 8) + " " + reinterpret_cast<const char*>(p + 8);
        if (id >= AAF_SOUND_MIXER_ADD && id <= AAF_SOUND_MIXER_QUEUE)
            e += " " + std::to_string(p[0] | p[1] << 8);
        seen.push_back(e);
    }
    VideoExit();
    // The add for slot 5 comes before the first picture (42), the queue for slot 127 between the
    // second and third, and the stop for slot 5 after the third. The play and mixer records stand
    // ahead of the data marker.
    const std::vector<std::string> expected = {"10",     "129 0 snd/open.wav", "130 5 snd/five.wav", "130 127 snd/x.wav",
                                               "15",     "131 5",              "42",                 "42",
                                               "133 127", "42",                "132 5"};
    EXPECT_EQ(seen, expected);
}

TEST_F(KitAaf, InfoFramesAndBench)
{
    const std::vector<Picture> pics = Sequence(48, 32, 4, 9);
    const std::string list = Inputs(pics, "i");
    ASSERT_EQ(Shell(kit + " aaf build -o v.aaf --kind delta --fps 10 --mixer 2=a.wav --add 2@2" + list), 0);
    std::string out;
    ASSERT_EQ(Shell(kit + " aaf info --list v.aaf", &out), 0);
    // The data part has five frames: four pictures and the add command. The command takes up a
    // frame's time too, so 5 * 100 ms gives the 0.500 s.
    for (const char* part : {"AAF_ID_HEADER_ZAAF: 48x32 at 0,0, 10 frames/s (100 ms a frame)",
                             "AAF_ID_SOUND_MIXER: slot 2 'a.wav'", "data part: 5 frames, ended by an end frame",
                             "playing time: 0.500 s", "cannot be loaded as one", "[ 42] AAF_FRAME_DELTA"})
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    // The delta byte count depends on how well the pictures pack, so any number passes; the add
    // command is just its two-byte slot.
    EXPECT_TRUE(std::regex_search(out, std::regex("AAF_FRAME_DELTA +4 frames +[0-9]+ bytes"))) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("AAF_SOUND_MIXER_ADD +1 frames +2 bytes"))) << out;

    // frames: the player's screens, the picture centred on black.
    ASSERT_EQ(Shell(kit + " aaf frames v.aaf shots", &out), 0);
    EXPECT_NE(out.find("4 pictures written to shots"), std::string::npos) << out;
    for (int k = 0; k < 4; ++k) {
        char name[64];
        // Output files count from 1, so picture k is in file k + 1.
        std::snprintf(name, sizeof name, "shots/frame_%04d.bmp", k + 1);
        Picture shot;
        ASSERT_TRUE(ReadBmp(name, &shot)) << name;
        ASSERT_EQ(shot.w, 640);
        ASSERT_EQ(shot.h, 480);
        // Looking at every third row and column keeps the run short and still samples the picture
        // and the black around it.
        for (int y = 0; y < 480; y += 3)
            for (int x = 0; x < 640; x += 3) {
                const int px = x - 296, py = y - 224;  // (640 - 48) / 2, (480 - 32) / 2
                const uint8_t* s = &shot.rgb[(size_t(y) * 640 + size_t(x)) * 3];
                // The 24-bit pixel is packed back to 5-6-5 before comparing, since the player's
                // page held no more than that.
                const uint16_t got = uint16_t(((s[0] & 0xF8) << 8) | ((s[1] & 0xFC) << 3) | (s[2] >> 3));
                const uint16_t want = px >= 0 && px < 48 && py >= 0 && py < 32 ? pics[size_t(k)].At565(px, py) : 0;
                ASSERT_EQ(got, want) << name << " at " << x << "," << y;
            }
    }
    EXPECT_FALSE(fs::exists("shots/frame_0005.bmp"));

    // frames of a background animation: its rectangle.
    ASSERT_EQ(Shell(kit + " aaf build --backanim --at 10,20 -o b.aaf --kind bitmask" + list), 0);
    // The background is 64x64, large enough for the animation's rectangle at 10,20, which ends at
    // column 58 and row 52.
    WritePpm("bg.ppm", Sequence(64, 64, 1, 99)[0]);
    ASSERT_EQ(Shell(kit + " aaf frames --backanim --over bg.ppm b.aaf anim", &out), 0);
    Picture shot;
    ASSERT_TRUE(ReadBmp("anim/frame_0003.bmp", &shot));
    ASSERT_EQ(shot.w, 48);
    ASSERT_EQ(shot.h, 32);
    // Column 7, row 5 lies inside the box of the third picture. The row length is 48 because the
    // output is just the animation's rectangle, not the screen.
    const uint8_t* s = &shot.rgb[(size_t(5) * 48 + 7) * 3];
    EXPECT_EQ(uint16_t(((s[0] & 0xF8) << 8) | ((s[1] & 0xFC) << 3) | (s[2] >> 3)), pics[2].At565(7, 5));

    // Three passes over four pictures give the 12 frames expected below; the sound command is not
    // counted.
    ASSERT_EQ(Shell(kit + " aaf bench --repeat 3 --mode 2 v.aaf", &out), 0);
    EXPECT_TRUE(std::regex_search(out, std::regex("^12 frames in [0-9]+\\.[0-9]{3} s: [0-9]+ frames/s\n$"))) << out;
}

// A flat picture as a JPEG in the given colour space: samples are given per
// pixel as that space has them (CMYK in Adobe's inverted convention).
void WriteJpegSpace(const std::string& path, int w, int h, J_COLOR_SPACE space, const std::vector<uint8_t>& sample)
{
    std::vector<uint8_t> all;
    for (int i = 0; i < w * h; ++i)
        all.insert(all.end(), sample.begin(), sample.end());
    // A fatal assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(core_test::WriteJpegSamples(path, w, h, space, int(sample.size()), all, true));
}

// A paletted BMP of 1 or 4 bits a pixel: palette entries as RGB, each
// pixel the index (x + y) modulo the palette's size.
void WritePalettedBmp(const std::string& path, int w, int h, int bits, const std::vector<std::array<uint8_t, 3>>& pal)
{
    // Rows are rounded up to 32 bits: 16 pixels take 4 bytes at 1 bit each and 8 bytes at 4 bits
    // each.
    const size_t row = ((size_t(w) * size_t(bits) + 31) / 32) * 4;
    // The palette, four bytes an entry, sits between headers and pixels: data starts at 62 for two
    // colours and at 118 for sixteen.
    const size_t dataAt = 54 + pal.size() * 4;
    std::vector<uint8_t> b(dataAt + row * size_t(h), 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, uint32_t(b.size()));
    put(10, uint32_t(dataAt));
    put(14, 40);
    put(18, uint32_t(w));
    put(22, uint32_t(h));
    b[26] = 1, b[28] = uint8_t(bits);
    put(46, uint32_t(pal.size()));
    for (size_t i = 0; i < pal.size(); ++i)
        b[54 + 4 * i] = pal[i][2], b[55 + 4 * i] = pal[i][1], b[56 + 4 * i] = pal[i][0];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned index = unsigned(x + y) % unsigned(pal.size());
            const size_t bit = size_t(x) * size_t(bits);
            // The leftmost pixel takes the highest bits. At 4 bits, x = 0 is shifted by 4 and x =
            // 1 by 0 within the same byte. The buffer starts zeroed, so OR is enough.
            b[dataAt + size_t(h - 1 - y) * row + bit / 8] |= uint8_t(index << (8 - bits - bit % 8));
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

TEST_F(KitAaf, CmykGreyscalePalettedAndPngPicturesComeAsColour)
{
    const int w = 16, h = 8;
    auto flat = [&](uint8_t r, uint8_t g, uint8_t b) {
        Picture p{w, h, {}};
        for (int i = 0; i < w * h; ++i)
            p.rgb.insert(p.rgb.end(), {r, g, b});
        return p;
    };
    struct Case {
        const char* name;
        std::string file;
        Picture want;
    };
    std::vector<Case> cases;
    // Orange in CMYK (C 0, M 90, Y 255, K 0), stored inverted as Adobe's writers do.
    WriteJpegSpace("cmyk.jpg", w, h, JCS_CMYK, {255, 165, 0, 255});
    cases.push_back({"CMYK JPEG", "cmyk.jpg", flat(255, 165, 0)});
    WriteJpegSpace("grey.jpg", w, h, JCS_GRAYSCALE, {100});
    cases.push_back({"greyscale JPEG", "grey.jpg", flat(100, 100, 100)});
    const std::vector<std::array<uint8_t, 3>> two = {{{20, 40, 200}}, {{240, 240, 16}}};
    WritePalettedBmp("one.bmp", w, h, 1, two);
    // flat is used here just to get pictures of the right size; the loop below overwrites each
    // pixel.
    Picture bits1 = flat(0, 0, 0), bits4 = flat(0, 0, 0);
    std::vector<std::array<uint8_t, 3>> sixteen;
    // Sixteen distinct colours, so a wrongly read index shows up as a wrong pixel.
    for (int i = 0; i < 16; ++i)
        sixteen.push_back({{uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 8)}});
    WritePalettedBmp("four.bmp", w, h, 4, sixteen);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The expected colour follows the same (x + y) rule as the indexes stored by
            // WritePalettedBmp; the two must change together.
            std::memcpy(&bits1.rgb[(size_t(y) * w + size_t(x)) * 3], two[size_t(x + y) % 2].data(), 3);
            std::memcpy(&bits4.rgb[(size_t(y) * w + size_t(x)) * 3], sixteen[size_t(x + y) % 16].data(), 3);
        }
    cases.push_back({"1-bit BMP", "one.bmp", bits1});
    cases.push_back({"4-bit BMP", "four.bmp", bits4});
#ifdef TARVEL_TEST_PNG
    {
        // A greyscale PNG, and an RGBA one whose transparent half becomes black.
        png_image grey{};
        // libpng's simplified API wants a zeroed structure with the version filled in before use.
        grey.version = PNG_IMAGE_VERSION;
        grey.width = w, grey.height = h, grey.format = PNG_FORMAT_GRAY;
        std::vector<uint8_t> g(size_t(w) * h, 180);
        ASSERT_TRUE(png_image_write_to_file(&grey, "grey.png", 0, g.data(), 0, nullptr));
        cases.push_back({"greyscale PNG", "grey.png", flat(180, 180, 180)});
        png_image rgba{};
        rgba.version = PNG_IMAGE_VERSION;
        rgba.width = w, rgba.height = h, rgba.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> px;
        Picture half = flat(0, 0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool shown = x < w / 2;
                // Transparent pixels carry the same colour as the shown ones, so a reader that
                // merely drops the alpha channel would not give black.
                px.insert(px.end(), {200, 60, 20, uint8_t(shown ? 255 : 0)});
                if (shown)
                    std::memcpy(&half.rgb[(size_t(y) * w + size_t(x)) * 3], "\xC8\x3C\x14", 3);
            }
        ASSERT_TRUE(png_image_write_to_file(&rgba, "rgba.png", 0, px.data(), 0, nullptr));
        cases.push_back({"PNG with transparency", "rgba.png", half});
    }
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        // The output's folder is made when it is missing.
        fs::remove_all("anims");
        ASSERT_EQ(Shell(kit + " aaf build -o anims/room/k.aaf --kind raw " + c.file, nullptr, &err), 0) << err;
        // Raw frames add no loss of their own, so a mismatch points to the reading of the source
        // picture.
        ExpectVideoGivesBack("anims/room/k.aaf", {c.want});
    }
}

TEST_F(KitAaf, FailuresExitOne)
{
    const std::vector<Picture> small = Sequence(16, 16, 1, 1);
    WritePpm("a.ppm", small[0]);
    const std::vector<Picture> other = Sequence(8, 8, 1, 1);
    WritePpm("b.ppm", other[0]);
    // At two bytes a pixel this needs 320 * 200 * 2 = 128000 bytes, over the 96000 of the frame
    // buffer.
    WritePpm("big.ppm", Sequence(320, 200, 1, 1)[0]);
    core_test::WriteFile("junk.ppm", "P6\n99999999 2\n255\n");
    // A 4x4 picture needs 48 bytes of pixels, and three follow the header.
    core_test::WriteFile("short.ppm", "P6\n4 4\n255\nabc");
    core_test::WriteFile("notaaf.aaf", "RIFF....");
    struct Case {
        std::string args;
        std::string message;
    };
    // Each row pairs a command line with a piece of the message it must print. Where a limit is
    // tested, the value lies outside it, as with --at 1020,0, where 1020 + 16 passes the page
    // width of 1024.
    const std::vector<Case> cases = {
        {"aaf", "usage: tarvelkit aaf COMMAND"},
        {"aaf nope", "unknown command 'nope'"},
        {"aaf build a.ppm", "needs -o OUT.aaf"},
        {"aaf build -o x.aaf missing.ppm", "cannot open 'missing.ppm'"},
        {"aaf build -o x.aaf a.ppm b.ppm", "'b.ppm' is 8x8, the first picture 16x16"},
        {"aaf build -o x.aaf --kind gif a.ppm", "unknown kind 'gif'"},
        {"aaf build -o x.aaf --fps 0 a.ppm", "--fps takes 1 to 255"},
        {"aaf build -o x.aaf --kind raw big.ppm", "more than the player's frame buffer of 96000 bytes"},
        {"aaf build -o x.aaf --kind jpeg a.ppm", "320 pixels wide"},
        {"aaf build -o x.aaf --backanim --sound s.wav a.ppm", "no sound"},
        {"aaf build -o x.aaf --backanim --at 1020,0 a.ppm", "does not fit the 1024x768 page"},
        {"aaf build -o x.aaf --mixer 128=a.wav a.ppm", "SLOT 0 to 127"},
        {"aaf build -o x.aaf --add 1@3 a.ppm", "sound command at picture 3, but there are 1 pictures"},
        {"aaf build -o x.aaf junk.ppm", "unsupported picture size"},
        {"aaf build -o x.aaf short.ppm", "cut short"},
        {"aaf info notaaf.aaf", "not an AAF file"},
        {"aaf info missing.aaf", "cannot open 'missing.aaf'"},
        {"aaf frames notaaf.aaf out", "not an AAF file"},
        {"aaf bench", "usage: tarvelkit aaf bench"},
        {"aaf frames --over a.ppm notaaf.aaf out", "usage: tarvelkit aaf frames"},
    };
    for (const Case& c : cases) {
        std::string err;
        // Exit status and error text are both checked, so a command that fails for another reason
        // than the intended one is noticed.
        EXPECT_EQ(Shell(kit + " " + c.args, nullptr, &err), 1) << c.args;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.args << ": " << err;
    }
    // Many of the cases name x.aaf as their output; none of them may leave it behind.
    EXPECT_FALSE(fs::exists("x.aaf"));
    // Asking for help is no failure: the usage text goes to standard output with status 0, while
    // the cases above expect it on the error stream with status 1.
    for (const char* sub : {"build", "info", "frames", "bench"}) {
        std::string out;
        EXPECT_EQ(Shell(kit + " aaf " + sub + " --help", &out), 0) << sub;
        EXPECT_NE(out.find(std::string("usage: tarvelkit aaf ") + sub), std::string::npos) << sub;
    }
}

}  // namespace
