/*
 * Feeds the WAV loader hand-built files from a scratch directory and checks the record it returns,
 * the code in GErr and the log text. A table of good and broken headers comes first; the tests
 * after it cover the stored fields, the marker search, package entries, the plain conversion and
 * the size limit. The loader takes its output layout, converter and limit from globals, which
 * WavTest sets before each test. wav_mConvert stays null here, so the expected samples are those
 * of the plain conversion.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "sound/mixer.h"
#include "sound/wav.h"
#include "wav_files.h"

namespace {



// One file image and what loading it must give. Code 0 means a record and an empty log; another
// code means a null result and a log that contains message, which may then not be null because it
// is passed to find.
struct HeaderCase {
    const char* name;
    std::string bytes;
    int code;
    const char* message;  // expected in the log; null for a clean load
};

// n counts bytes, not frames: 100 bytes are 50 stereo frames. 0x90 lies 16 above the 8-bit silence
// of 0x80.
std::string Stereo8(size_t n) { return std::string(n, char(0x90)); }

std::vector<HeaderCase> HeaderCases()
{
    std::vector<HeaderCase> c;
    c.push_back({"8-bit stereo 22050", MakeWav({}, Stereo8(100)), 0, nullptr});
    {
        WavSpec w;
        w.channels = 1;
        w.bits = 16;
        c.push_back({"16-bit mono 22050", MakeWav(w, S16({1, 2, 3, 4})), 0, nullptr});
    }
    {
        WavSpec w;
        w.channels = 4;
        c.push_back({"8-bit four channels", MakeWav(w, Stereo8(8)), 0, nullptr});
    }
    c.push_back({"empty data chunk", MakeWav({}, ""), 0, nullptr});
    c.push_back({"empty file", "", 33, "WAV! Bad format: Cannot find RIFF file marker\n"});
    {
        WavSpec w;
        w.riff = "RIFX";
        c.push_back({"RIFX", MakeWav(w, Stereo8(4)), 33, "Cannot find RIFF file marker"});
    }
    // The marker counts only at offset 0; having it 4 bytes further on is not enough.
    c.push_back({"RIFF only later", "junk" + MakeWav({}, Stereo8(4)), 33, "Cannot find RIFF file marker"});
    {
        WavSpec w;
        w.wave = "WAVX";
        c.push_back({"no WAVE", MakeWav(w, Stereo8(4)), 34, "WAV! Bad format: Cannot find WAVE file marker\n"});
        // Going back to the defaults keeps the fault of one case out of the next.
        w = {};
        w.fmt = "fmt_";
        c.push_back({"no fmt", MakeWav(w, Stereo8(4)), 35, "WAV! Bad format: Cannot find 'fmt ' file marker\n"});
        w = {};
        w.fmtSize = 18;
        // The two extra bytes are really written, so the chunk agrees with its size and only the
        // 18 itself is refused.
        w.extension = true;
        c.push_back({"fmt of 18 bytes", MakeWav(w, Stereo8(4)), 36, "WAV! Bad format: Bad fmt size\n"});
        w = {};
        w.format = 3;
        c.push_back({"not PCM", MakeWav(w, Stereo8(4)), 37, "WAV! Only supports PCM wave format\n"});
        w = {};
        w.data = "date";
        c.push_back({"no data", MakeWav(w, Stereo8(4)), 38,
                     "WAV! Bad format: unable to find 'data' file marker\n"});
        w = {};
        // The marker lands at 12 + 24 + 8 + 1100 = 1144: it is in the file, yet the load must fail
        // as if it were absent.
        w.listBefore = 1100;
        c.push_back({"data beyond 1024 bytes", MakeWav(w, Stereo8(4)), 38, "unable to find 'data'"});
        w = {};
        // Two 8-bit channels at 22050 Hz take 44100 bytes a second, so this contradicts the other
        // fields.
        w.byteRate = 22050;
        c.push_back({"byte rate of mono", MakeWav(w, Stereo8(4)), 39, "WAV! Bad file format\n"});
        w = {};
        w.align = 0;
        // From align 0 MakeWav would derive a byte rate of 0 too; 44100 leaves the block align as
        // the only wrong field.
        w.byteRate = 44100;
        c.push_back({"block align 0", MakeWav(w, Stereo8(4)), 39, "WAV! Bad file format\n"});
        w = {};
        w.channels = 0;
        w.byteRate = 0;
        // The derived align would be 0 and repeat the block align case, so it is set to 1.
        w.align = 1;
        c.push_back({"no channels", MakeWav(w, Stereo8(4)), 39, "WAV! Bad file format\n"});
        w = {};
        // The derived byte rate is 0 * 2 = 0 and agrees with this rate, so the rate itself has to
        // be refused.
        w.rate = 0;
        c.push_back({"rate 0", MakeWav(w, Stereo8(4)), 39, "WAV! Bad file format\n"});
        // Passes the rate checks (72 / 3 = 24 per channel) but 24-bit
        // frames of three channels cannot be three bytes long.
        w = {};
        w.rate = 24;
        w.channels = 3;
        w.bits = 24;
        w.align = 3;
        w.byteRate = 72;
        c.push_back({"24 bits in 3-byte frames", MakeWav(w, Stereo8(6)), 39, "WAV! Unsupported sample layout"});
        w = {};
        // Added to the data offset of 44 in 32 bits, this size would wrap round to 28 and seem to
        // fit the file.
        w.dataSize = 0xfffffff0;
        c.push_back({"data size beyond the file", MakeWav(w, Stereo8(64)), 20,
                     "WAV! Unexpected EOF reading samples from WAV file: "});
    }
    {
        // The header goes on promising 1000 sample bytes while 990 remain.
        std::string cut = MakeWav({}, Stereo8(1000));
        cut.resize(cut.size() - 10);
        c.push_back({"cut inside the samples", cut, 20, "WAV! Unexpected EOF reading samples"});
    }
    {
        // "data" is the last thing in the file: its length field is missing.
        std::string f = MakeWav({}, "");
        f.resize(f.size() - 4);
        c.push_back({"data length missing", f, 20, "Reading dbytes from"});
    }
    return c;
}

TEST_F(WavTest, HeaderTable)
{
    int i = 0;
    for (const HeaderCase& c : HeaderCases()) {
        SCOPED_TRACE(c.name);
        // Without this, a message from an earlier case could satisfy the search of a later one.
        log.Clear();
        const std::string path = dir.Write("case" + std::to_string(i++) + ".wav", c.bytes);
        WAVFILE* w = WaveLoad(path.c_str());
        // SetUp left GErr at -1, so the 0 of the first case can only have been stored by the load.
        EXPECT_EQ(GErr, c.code);
        if (c.code == 0) {
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(log.Text(), "");
            // A loaded record no longer holds the file open.
            EXPECT_EQ(w->file, nullptr);
            EXPECT_EQ(WaveClose(w), 1);
        } else {
            EXPECT_EQ(w, nullptr);
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
            // The reason alone does not say which sound it was.
            EXPECT_NE(log.Text().find("WAV! Sound '" + path + "' not loaded.\n"), std::string::npos) << log.Text();
        }
    }
}

TEST_F(WavTest, FieldsOfAStreamLayoutFileAreKeptAndSamplesCopied)
{
    // The layout is already that of wav_mTarget, so the bytes must arrive unchanged. A step of 7
    // is odd and therefore runs through all 256 byte values before it repeats.
    std::string samples;
    for (int i = 0; i < 3000; i++)
        samples.push_back(char(i * 7));
    WavSpec spec;
    spec.listBefore = 20;
    const std::string path = dir.Write("plain.wav", MakeWav(spec, samples));
    WAVFILE* w = WaveLoad(path.c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->fmtSize, 16u);
    EXPECT_EQ(w->format, 1);
    EXPECT_EQ(w->channels, 2);
    EXPECT_EQ(w->sampleRate, 22050u);
    EXPECT_EQ(w->byteRate, 44100u);
    EXPECT_EQ(w->blockAlign, 2);
    EXPECT_EQ(w->bitsPerSample, 8);
    // The 20-byte LIST chunk moves the samples from offset 44 to 72.
    EXPECT_EQ(w->dataOffset, 12u + 8 + 16 + 8 + 20 + 8);
    // The size is asserted first because memcmp below reads that many bytes from both sides.
    ASSERT_EQ(w->size, 3000u);
    EXPECT_EQ(std::memcmp(w->data, samples.data(), samples.size()), 0);
    WaveClose(w);
}

TEST_F(WavTest, MissingFileAndNullClose)
{
    EXPECT_EQ(WaveLoad((dir.path + "/none.wav").c_str()), nullptr);
    EXPECT_EQ(GErr, 17);
    EXPECT_NE(log.Text().find("WAV! "), std::string::npos);
    EXPECT_NE(log.Text().find(": Opening WAV file " + dir.path + "/none.wav\n"), std::string::npos);

    log.Clear();
    // Closing null is an error that is reported, not a crash: the result is 0 where a real record
    // gives 1.
    EXPECT_EQ(WaveClose(nullptr), 0);
    EXPECT_EQ(GErr, 21);
    EXPECT_NE(log.Text().find(": WAVFILE pointer is NULL!\n"), std::string::npos);
}

TEST_F(WavTest, FindChunkNeedsTheWholeMarkerInsideTheLength)
{
    // The marker sits at index 1 to 4 and its first half again at the end. A length of 4 cuts off
    // the last letter, so nothing is found, and the two letters d are not adjacent, so "dd" is not
    // found either.
    const uint8_t buf[] = {'a', 'd', 'a', 't', 'a', 'd', 'a'};
    EXPECT_EQ(findchunk(buf, "data", sizeof buf), buf + 1);
    EXPECT_EQ(findchunk(buf, "data", 4), nullptr);
    EXPECT_EQ(findchunk(buf, "dd", sizeof buf), nullptr);
}

// Package entries: a header that claims more than its entry holds is refused
// even though the package file goes on with other bytes.
TEST_F(WavTest, DataSizeIsBoundedByThePackageEntry)
{
    const std::string good = MakeWav({}, Stereo8(200));
    WavSpec over;
    over.dataSize = 400;  // the entry holds 200 sample bytes; the package has more
    const std::string bad = MakeWav(over, Stereo8(200));
    // The bad entry comes first, so the 200 bytes it lacks could be read from the good one behind
    // it. A load bounded only by the end of the package would succeed.
    const std::string pkg = bad + good + std::string(1000, char(0x90));

    // The index is a 12-byte header followed by three entries of 56 + 4 + 4 = 64 bytes.
    std::string idx = "ZPKG";
    PutLe(idx, 12, 4);
    PutLe(idx, 3, 4);
    auto entry = [&](const std::string& name, int32_t off, int32_t size) {
        std::string e = name;
        e.resize(56, '\0');
        PutLe(e, uint32_t(off), 4);
        PutLe(e, uint32_t(size), 4);
        idx += e;
    };
    // The first entry names the package file; the two after it give offsets within that file, 0
    // and 244.
    entry("snd.pkg", -1, -1);
    entry("bad.wav", 0, int32_t(bad.size()));
    entry("good.wav", int32_t(bad.size()), int32_t(good.size()));
    dir.Write("gamedata.idx", idx);
    dir.Write("snd.pkg", pkg);

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The bare names below exist only in the index, which is looked up from the current directory.
    // The old directory is restored before the results are checked, so a failed check cannot leave
    // later tests in the scratch directory.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    WAVFILE* b = WaveLoad("bad.wav");
    // The next load overwrites GErr.
    const int badCode = GErr;
    WAVFILE* g = WaveLoad("good.wav");
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(badCode, 20);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->size, 200u);
    EXPECT_EQ(g->data[0], 0x90);
    WaveClose(g);
}

// 16-bit mono at 11025 Hz becomes unsigned 8-bit stereo at 22050 Hz: every
// source frame twice as long, the frames between interpolated, the high
// byte kept, both channels alike.
TEST_F(WavTest, PlainConversion16BitMono11025)
{
    WavSpec spec;
    spec.channels = 1;
    spec.bits = 16;
    spec.rate = 11025;
    const std::string path = dir.Write("m16.wav", MakeWav(spec, S16({0, 2560, -5120, 32767, -32768})));
    WAVFILE* w = WaveLoad(path.c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->channels, 2);
    EXPECT_EQ(w->sampleRate, 22050u);
    EXPECT_EQ(w->bitsPerSample, 8);
    EXPECT_EQ(w->blockAlign, 2);
    EXPECT_EQ(w->byteRate, 44100u);
    // Each sample is divided by 256 and moved up by 128: 2560 gives 138 and -5120 gives 108. The
    // value between them is that of -1280, which is 123. The last frame has no successor and is
    // repeated, so five source frames make ten.
    const uint8_t want[] = {128, 133, 138, 123, 108, 181, 255, 128, 0, 0};
    ASSERT_EQ(w->size, 2 * sizeof want);
    for (size_t i = 0; i < sizeof want; i++) {
        EXPECT_EQ(w->data[2 * i], want[i]) << "frame " << i;
        EXPECT_EQ(w->data[2 * i + 1], want[i]) << "frame " << i;
    }
    WaveClose(w);
}

TEST_F(WavTest, PlainConversionChannelsAndRates)
{
    struct Case {
        const char* name;
        WaveLayout from;
        std::string src;
        std::vector<uint8_t> want;  // U8 stereo 22050
    };
    // At 44100 Hz every second frame is kept. Four channels are averaged in pairs: 0x10 and 0x30
    // give 0x20 on the left. In the last case 6 bytes hold one whole 4-byte frame, and the 2 left
    // over are ignored.
    const Case cases[] = {
        {"mono 8-bit doubled", {22050, 1, 8}, "\x10\xf0", {0x10, 0x10, 0xf0, 0xf0}},
        {"stereo 44100 halved", {44100, 2, 8}, std::string("\x10\x20\x30\x40\x50\x60\x70\x80", 8),
         {0x10, 0x20, 0x50, 0x60}},
        {"four channels: even to left, odd to right", {22050, 4, 8}, "\x10\x20\x30\x40",
         {0x20, 0x30}},
        {"16-bit stereo", {22050, 2, 16}, S16({-32768, 32767}), {0x00, 0xff}},
        {"partial frame dropped", {22050, 2, 16}, S16({256, 512, 768}), {0x81, 0x82}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t* out = nullptr;
        uint32_t n = 0;
        ASSERT_TRUE(WaveConvertPlain(c.from, reinterpret_cast<const uint8_t*>(c.src.data()),
                                     uint32_t(c.src.size()), wav_mTarget, &out, &n));
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.want);
        // The converter hands its buffer to the caller, who releases it with free.
        std::free(out);
    }
}

// A tiny rate blows up on resampling: refused before anything is allocated.
TEST_F(WavTest, ConvertedSizeIsLimited)
{
    WavSpec spec;
    spec.channels = 1;
    spec.rate = 1;
    // 100000 frames at 1 Hz would become 100000 * 22050 * 2 = 4410000000 bytes. Cut to 32 bits
    // that is 115032704, which would pass the limit of 268435456, so the size has to be worked out
    // in a wider type.
    const std::string path = dir.Write("slow.wav", MakeWav(spec, std::string(100000, char(0x90))));
    EXPECT_EQ(WaveLoad(path.c_str()), nullptr);
    EXPECT_EQ(GErr, 1);
    EXPECT_NE(log.Text().find("sound too large"), std::string::npos);

    // The limit also holds for a sound that needs no conversion; this one is a single byte over.
    wav_mMaxBytes = 1000;
    const std::string big = dir.Write("big.wav", MakeWav({}, Stereo8(1001)));
    EXPECT_EQ(WaveLoad(big.c_str()), nullptr);
    EXPECT_EQ(GErr, 1);
}

}  // namespace
