// tarvelkit lint against small broken games: a clean base game is made for
// each case, one file of it is broken, and the report must name the file,
// the line and the problem. The built demo must be clean.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "base/endian.h"
#include "support/core_support.h"

namespace fs = std::filesystem;

namespace {

// Builds a small valid game in a temporary directory, damages one thing in it and runs the built
// tarvelkit lint on the result. The writers at the top make WAV, AAF and mask files byte by byte,
// so that a test can break a single field. MakeBase puts the game together, TempGame owns its
// directory, and two tables pair each damage with the report it must cause. The expected line
// numbers count lines in the scripts of MakeBase, so a line added or moved there shifts the
// expectations of the tables. The remaining tests lint a packed game and the built demo and check
// the help texts.
const std::string kit = TARVEL_BINARY_DIR "/tarvelkit";

// A status of -1 stands for a command that could not be started or did not exit normally, so it
// never equals an expected 0 or 1.
struct Result {
    int status = -1;
    std::string out;
};

// Only standard output is kept, since the reports are expected there; standard error is dropped.
// The pipe is read to its end before pclose, which waits for the command and returns its wait
// status. WEXITSTATUS has a meaning only when WIFEXITED holds, hence the -1 for a command ended by
// a signal.
Result Shell(const std::string& command)
{
    Result r;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    // Appending with the count n keeps zero bytes and short reads intact, because buf is not a
    // terminated string.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Opened in binary so that pictures, sounds and packages come back byte for byte. A file that
// cannot be opened gives an empty string, not a failure, which lets Append create a file.
std::string Read(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A WAV file of n bytes of samples: 8-bit mono PCM unless told otherwise.
// A format chunk longer than 16 bytes carries an extension (for format
// 0xFFFE its sub-format is PCM).
std::string Wav(uint32_t n = 100, unsigned format = 1, unsigned channels = 1, unsigned bits = 8,
                uint32_t fmtSize = 16, uint32_t rate = 22050)
{
    // Bytes of one sample across the channels: 6 channels of 16 bits give 12. For the 4-bit mono
    // case the integer division gives 0, so its alignment and byte rate fields are 0 too.
    const unsigned align = channels * bits / 8;
    std::string fmt;
    le_Append16(fmt, format);
    le_Append16(fmt, channels);
    le_Append32(fmt, rate);
    le_Append32(fmt, rate * align);  // bytes a second
    le_Append16(fmt, align);
    le_Append16(fmt, bits);
    // The extension starts with its own length, which leaves out the 16 basic bytes and the 2 of
    // the length field: 18 gives 0, 20 gives 2, 40 gives 22. fmtSize must be 16 or at least 18, as
    // 17 would wrap around in the unsigned subtraction.
    if (fmtSize > 16) {
        le_Append16(fmt, fmtSize - 18);
        // The 22 bytes of this extension are 2 for the valid bits, 4 for the channel mask and 16
        // for the sub-format, whose first 2 carry the format code. With the 18 bytes before them
        // the chunk is exactly 40 long.
        if (fmtSize >= 40) {
            le_Append16(fmt, bits);     // valid bits
            le_Append32(fmt, 0x3F);     // channel mask
            le_Append16(fmt, 1);        // sub-format: PCM
            fmt += std::string(14, '\x10');
        }
        // Brings the chunk to the length its header will claim. With fmtSize 20 two zero bytes are
        // added; with 18 or 40 the length is right already.
        fmt.resize(fmtSize, '\0');
    }
    std::string s = "RIFF";
    // The RIFF size leaves out its own 8 bytes. The 20 is "WAVE" (4) plus the id and size of the
    // two chunks (8 each). The default file claims 20 + 16 + 100 = 136 and is 144 bytes long.
    le_Append32(s, 20 + fmtSize + n);
    s += "WAVEfmt ";
    le_Append32(s, fmtSize);
    s += fmt;
    s += "data";
    le_Append32(s, n);
    // 128 is the middle level of unsigned 8-bit samples, which is silence. For the other sample
    // sizes it is just filler of the right length.
    s += std::string(n, char(128));
    return s;
}

// Appends one frame to an AAF file: an 8-byte header of id, a zero field and the payload size,
// then the payload. The size is taken from the payload, so it always agrees with it; a cut frame
// is made by shortening the finished file. Calls append in order, and lint's messages count the
// frames from 1 in that order.
void Frame(std::string& s, unsigned id, const std::string& payload)
{
    le_Append16(s, id);
    le_Append16(s, 0);
    le_Append32(s, uint32_t(payload.size()));
    s += payload;
}

// Gives the 20-byte payload of the header frame (id 10): four 16-bit fields, a zero byte, the
// frame rate and ten zero bytes. The rate has one byte, so it must stay at 255 or below.
std::string AafHeader(unsigned w, unsigned h, unsigned x = 0, unsigned y = 0, unsigned fps = 10)
{
    std::string p;
    le_Append16(p, w);
    le_Append16(p, h);
    le_Append16(p, x);
    le_Append16(p, y);
    p += char(0);
    p += char(fps);
    p += std::string(10, '\0');
    return p;
}

// A 4x4 animation of two raw frames.
std::string Aaf(const std::string& jfif = "")
{
    // The file starts with the magic and four zero bytes, and the frames follow directly. A case
    // that spoils the magic needs no valid frames after it.
    std::string s = "ZAAF";
    le_Append32(s, 0);
    Frame(s, 10, AafHeader(4, 4, 100, 100));
    // A non-empty jfif goes in as the second frame and pushes the marker (id 15) to third place.
    // That is what a background animation must not have, so the base game leaves it empty.
    if (!jfif.empty())
        Frame(s, 11, jfif);
    Frame(s, 15, "");
    // 4 x 4 pixels of 2 bytes make 32 bytes. Without a jfif the two raw frames are numbers 3 and
    // 4, so cutting the end of the file damages frame 4.
    Frame(s, 27, std::string(32, '\x11'));
    Frame(s, 27, std::string(32, '\x22'));
    return s;
}

// A PDA mask: five stripes in the button colours, stored at full quality
// without chroma subsampling so that they decode exactly.
void WriteMask(const std::string& path)
{
    // The PDA tells its buttons apart by the packed colour of the mask, so these values must
    // survive packing to 5-6-5. Red 100 keeps its upper five bits, 96, and becomes 0x6000, the
    // value lint names for the items button.
    static const unsigned char colours[5][3] = {{100, 0, 0}, {148, 0, 0}, {204, 0, 0}, {255, 0, 0}, {0, 0, 255}};
    // Five stripes of 16 pixels fill the width of 80, so x / 16 runs from 0 to 4. A wider picture
    // would index past the colour table.
    const int w = 80, h = 16;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgb.insert(rgb.end(), colours[x / 16], colours[x / 16] + 3);
    // ASSERT_TRUE returns from this function only, which is why it returns void. The calling test
    // is marked as failed but goes on.
    ASSERT_TRUE(core_test::WriteJpegSamples(path, w, h, JCS_RGB, 3, rgb, true));
}

using core_test::WriteBytes;
using core_test::WriteFile;
using core_test::WriteJpeg;

// This path and the next are fixed names to lint: it reports an error against exactly these files
// when the first place or the new-game place is missing, whatever the other scripts link to.
const char* const kFirst = "gamedata/misc/licence/licence.plc";
const char* const kRamp = "gamedata/scenes/spaceport/ramp/ramp.plc";

// A small game that lints clean: both start places, a dialogue started from
// the ramp that uses the ramp's picture, a global sound, an item, a text
// file with a voice, a background animation and the PDA.
void MakeBase(const std::string& dir)
{
    // Turns a path inside the game into one under dir, so the game can be written without changing
    // the current directory. The scripts themselves keep paths relative to the game.
    auto at = [&](const std::string& p) { return dir + "/" + p; };
    WriteFile(at("thetarvel.rc"), "DisplayDriver = sdl\nSoundDriver = sdl\nsound = yes\n");
    // Only Escape and the letter a are mapped. The case that waits for x depends on that key being
    // absent here.
    WriteFile(at("keymap.default"), "# keys\n1 @ESCAPE\n30 a A\n");
    // Glyphs are 6 wide and 8 high under the exact name DEFAULT. The width is what makes 110
    // letters 660 pixels in the case of the line wider than the screen.
    WriteBytes(at("default.fnt"), core_test::BoxFont("DEFAULT", 6, 8));
    for (const char* p : {"mouse", "mousep", "mouseq", "mousesl", "mousesr", "mousesu", "mousesd"})
        WriteJpeg(at(std::string("gamedata/misc/mousepointer/") + p + ".jpg"), 16, 16, 255, 255, 255);
    // Blue and not black, because black is transparent in this picture and lint warns about it.
    WriteJpeg(at("gamedata/misc/loading/loading.jpg"), 64, 32, 0, 0, 255);
    WriteMask(at("gamedata/misc/pda/pdamask.jpg"));
    for (const char* p : {"pdaback", "pda.icon_new", "pda.icon_load", "pda.icon_save", "pda.icon_config",
                          "pda.icon_exit"})
        WriteJpeg(at(std::string("gamedata/misc/pda/") + p + ".jpg"), 32, 32, 0, 255, 0);
    WriteJpeg(at("gamedata/pics/room.jpg"), 640, 480, 0, 128, 0);
    WriteJpeg(at("gamedata/pics/icon.jpg"), 32, 32, 255, 0, 0);
    // As large as the room, because a state picture is a whole picture of the place from which the
    // item's rectangle is cut. It must at least reach the corner (20,20) given in items.dat.
    WriteJpeg(at("gamedata/pics/key1.jpg"), 640, 480, 255, 255, 0);
    WriteFile(at("gamedata/sound/s.wav"), Wav());
    WriteFile(at("gamedata/sound/voice.wav"), Wav());
    WriteFile(at("gamedata/anim.aaf"), Aaf());
    WriteFile(at("gamedata/items.dat"),
              "# items\n"
              "[key] 500 501 1 10 10 20 20 (Key) gamedata/pics/icon.jpg gamedata/pics/key1.jpg\n"
              "A key.\n");
    WriteFile(at("gamedata/text/t.txt"), "@$gamedata/sound/voice.wav@Hello@. there\nSecond line\n");
    WriteFile(at(kFirst),
              "# first place\n"
              "!gamedata/pics/room.jpg:PIC_ROOM\n"
              "&gamedata/sound/s.wav:SND_GLOBAL\n"
              "65531:0:0:0:1023:767:0:display_tga:PIC_ROOM:0:0::0::\n"
              "0:0:10:10:100:100:4:switch_place:gamedata/scenes/spaceport/ramp/ramp.plc:0:0:Door:1:SND_GLOBAL:\n"
              "0:0:200:10:300:100:4:switch_place:exit:0:0:Quit:1::\n");
    WriteFile(at(kRamp),
              "!gamedata/pics/room.jpg:PIC_ROOM\n"
              "$gamedata/sound/s.wav:SND\n"
              "%gamedata/anim.aaf:BCK\n"
              "*key:items\n"
              "65531:0:0:0:1023:767:0:display_tga:PIC_ROOM:0:0::0::\n"
              "0:0:10:10:100:100:4:start_dialogue:gamedata/talk.dlg:0:0:Talk:1:SND:\n"
              "0:0:110:10:200:100:4:display_textfile:gamedata/text/t.txt:0:0:Read:1::\n"
              "0:0:210:10:300:100:4:PDA2000:whatever:0:0:PDA:1::\n"
              "0:0:310:10:400:100:4:play_sound:SND_GLOBAL:0:0:Bell:1::\n"
              "0:0:410:10:500:100:4:display_tga:PIC_LOADING:0:0:Wait:1::\n"
              "65521,502:+9,0:0:0:1023:767:0:loop_back:BCK:502:1::0::\n"
              "0:0:510:10:600:100:4:say:@$gamedata/sound/voice.wav@Hi|There:503:+1:Hi:1::\n"
              "0:0:610:10:700:100:4:return_place::0:0:Back:1::\n");
    WriteFile(at("gamedata/talk.dlg"),
              "# talk\n"
              "200:0:0:display_tga:PIC_ROOM:200:1:\n"
              "200:1:201:choose:Hello=Hello to you.|Bye=@$gamedata/sound/voice.wav@Bye.:200:2:\n"
              "200,201:2,1:0:say:Nice.:200:1:\n"
              "200,201:2,2:0:exit_dialogue::200:0:\n"
              // Every other verb once, with what the place that starts the dialogue declares.
              "200:9:0:mail_file:gamedata/text/t.txt:0:0:\n"
              "200:9:0:NOTE_FILE:gamedata/text/t.txt:0:0:\n"
              "200:9:0:list_textfile:gamedata/text/t.txt:0:0:\n"
              "200:9:0:scroll_textfile:gamedata/text/t.txt:0:0:\n"
              "200:9:0:fade_tga:PIC_ROOM:0:0:\n"
              "200:9:0:queue_sound:SND:0:0:\n"
              "200:9:0:stop_sound:SND:0:0:\n"
              "200:9:0:wait_sound:SND:0:0:\n"
              "200:9:0:loop_sound:SND:0:0:\n"
              "200:9:0:play_back:BCK:0:0:\n"
              "200:9:0:switch_place:exit:0:0:\n"
              "200:9:0:PDA2000:new_game:0:0:\n"
              "200:9:0:return_place::0:0:\n");
}

// Owns one game directory from the constructor to the destructor. Its methods are const because
// they change files on disk and not the object. Hand it on by reference: a copy would hold the
// same path and remove the directory when it goes out of scope.
struct TempGame {
    std::string dir;
    TempGame()
    {
        // mkdtemp writes the unique name over the six X in place, so it needs a writable array and
        // not a string literal. Each TempGame gets a directory of its own, and no damage carries
        // over to the next case.
        char t[] = "/tmp/tarvel_lint_XXXXXX";
        dir = mkdtemp(t);
        MakeBase(dir);
    }
    ~TempGame() { fs::remove_all(dir); }
    std::string Path(const std::string& p) const { return dir + "/" + p; }
    // Changes the first occurrence only, so from has to be long enough to hit the line that the
    // case expects. It may contain line ends, which is how cases insert lines.
    void Replace(const std::string& file, const std::string& from, const std::string& to) const
    {
        std::string s = Read(Path(file));
        size_t at = s.find(from);
        // Text that is not found fails the test here. Otherwise a change to the base game could
        // turn a case into a run on an undamaged game, with a confusing result further down.
        ASSERT_NE(at, std::string::npos) << from << " not in " << file;
        s.replace(at, from.size(), to);
        WriteFile(Path(file), s);
    }
    // Adds text straight after the last byte, so it starts a new line only because the base files
    // end with one. The case of the last line without a line end relies on text being taken as it
    // is.
    void Append(const std::string& file, const std::string& text) const { WriteFile(Path(file), Read(Path(file)) + text); }
    // Reads the files as they are on disk at this moment, so the damage must be done before the
    // call.
    Result Lint() const { return Shell(kit + " lint " + dir); }
};

// Asks for a file that can be executed and not just one that exists. Without the tool the tests
// are skipped, so a build that leaves it out does not fail.
bool HaveKit() { return access(kit.c_str(), X_OK) == 0; }

// The ground for the two tables: with no output from the untouched game, what a case prints comes
// from its damage. When this test fails, look here first, as a stray error in the base game also
// upsets the status checks of the warning cases.
TEST(Lint, BaseGameIsClean)
{
    if (!HaveKit())
        GTEST_SKIP() << "tarvelkit not built";
    TempGame g;
    Result r = g.Lint();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// One damage and the finding it must cause. where is searched as a substring, so it may begin in
// the middle of a path, as "ramp.plc:6: error:" does. Its ending also decides the exit status the
// test expects.
struct Case {
    const char* name;
    std::function<void(const TempGame&)> breakIt;
    const char* where;  // "FILE:LINE: error:" or "FILE:LINE: warning:"
    const char* what;   // part of the message
};

std::string Long(size_t n) { return std::string(n, 'x'); }

// Looks for a part of the message on the line that begins with the expected place and severity.
// The wording around that part may change without breaking a case; whole messages are compared in
// the test after it.
TEST(Lint, EachProblemIsReportedAtItsLine)
{
    if (!HaveKit())
        GTEST_SKIP() << "tarvelkit not built";
    const std::string ramp = kRamp;
    const std::string first = kFirst;
    // The lambdas hold ramp and first by reference, which works because both live in this function
    // until the loop below is done. Replacements that swap a verb also put back its argument
    // field, so the record keeps its 14 fields and the field count does not hide the finding.
    const std::vector<Case> cases = {
        {"missing place", [&](const TempGame& g) { g.Replace(first, "ramp/ramp.plc:0:0:Door", "ramp/rump.plc:0:0:Door"); },
         "gamedata/misc/licence/licence.plc:5: error:", "place 'gamedata/scenes/spaceport/ramp/rump.plc' does not exist"},
        {"missing dialogue", [&](const TempGame& g) { g.Replace(ramp, "gamedata/talk.dlg", "gamedata/tlak.dlg"); },
         "ramp.plc:6: error:", "dialogue 'gamedata/tlak.dlg' does not exist"},
        {"undeclared picture", [&](const TempGame& g) { g.Replace(ramp, "display_tga:PIC_ROOM", "display_tga:PIC_ROMO"); },
         "ramp.plc:5: error:", "picture 'PIC_ROMO' is not declared in this script"},
        {"undeclared sound field", [&](const TempGame& g) { g.Replace(ramp, "Talk:1:SND:", "Talk:1:SND_X:"); },
         "ramp.plc:6: error:", "sound 'SND_X' is not declared"},
        {"dialogue name its place lacks",
         [&](const TempGame& g) { g.Replace("gamedata/talk.dlg", "display_tga:PIC_ROOM", "display_tga:PIC_HALL"); },
         "gamedata/talk.dlg:2: error:", "picture 'PIC_HALL' is declared neither in this dialogue nor in every script"},
        {"wrong resource type", [&](const TempGame& g) { g.Replace(ramp, "play_sound:SND_GLOBAL", "play_sound:PIC_ROOM"); },
         "ramp.plc:9: error:", "'PIC_ROOM' names a picture, not a sound"},
        {"unknown verb", [&](const TempGame& g) { g.Replace(ramp, "return_place", "return_plaec"); },
         "ramp.plc:13: error:", "unknown verb 'return_plaec'"},
        {"choose in a place", [&](const TempGame& g) { g.Replace(ramp, "return_place::", "choose:a=b:"); },
         "ramp.plc:13: error:", "'choose' works only in dialogues"},
        {"field count", [&](const TempGame& g) { g.Replace(ramp, ":Back:1::", ":Back::"); },
         "ramp.plc:13: error:", "record has 13 fields; a place record has 14"},
        {"dialogue field count", [&](const TempGame& g) { g.Replace("gamedata/talk.dlg", ":say:Nice.:200:1:", ":say:Nice.:200:"); },
         "gamedata/talk.dlg:4: error:", "record has 6 fields; a dialogue record has 7"},
        {"last field without colon", [&](const TempGame& g) { g.Replace(ramp, ":Back:1::\n", ":Back:1::x\n"); },
         "ramp.plc:13: error:", "record has 15 fields (the last without ':')"},
        {"long line", [&](const TempGame& g) { g.Replace(ramp, ":Back:1::", ":" + Long(230) + ":1::"); },
         "ramp.plc:13: error:", "line is 274 characters long"},
        {"too many records",
         [&](const TempGame& g) {
             std::string lines;
             for (int i = 0; i < 250; ++i)
                 lines += "0:0:" + std::to_string(i) + ":0:1000:1:4:::0:0::0::\n";
             g.Append(ramp, lines);
         },
         "ramp.plc:260: error:", "more than 255 records"},
        {"unknown item", [&](const TempGame& g) { g.Replace(ramp, "*key:items", "*key,lamp:items"); },
         "ramp.plc:4: error:", "item 'lamp' is not in gamedata/items.dat"},
        {"picture that does not decode", [&](const TempGame& g) { WriteFile(g.Path("gamedata/pics/room.jpg"), "not a jpeg"); },
         "gamedata/pics/room.jpg:0: error:", "picture does not decode"},
        {"truncated picture",
         [&](const TempGame& g) {
             // Two thirds of the file keep the header and part of the image data. The decoder
             // still gives a picture, so this is a warning, unlike the file that is no JPEG at
             // all.
             std::string jpg = Read(g.Path("gamedata/pics/room.jpg"));
             WriteFile(g.Path("gamedata/pics/room.jpg"), jpg.substr(0, jpg.size() * 2 / 3));
         },
         "gamedata/pics/room.jpg:0: warning:", "picture decodes with a warning"},
        {"missing picture", [&](const TempGame& g) { g.Replace(ramp, "!gamedata/pics/room.jpg", "!gamedata/pics/rom.jpg"); },
         "ramp.plc:1: error:", "picture 'gamedata/pics/rom.jpg' does not exist"},
        {"sound that is not WAV", [&](const TempGame& g) { WriteFile(g.Path("gamedata/sound/s.wav"), "RIFF....WAVEdata"); },
         "gamedata/sound/s.wav:0: error:", "the engine refuses this sound"},
        {"sound that is not PCM",
         [&](const TempGame& g) {
             // The format code follows "RIFF", a size, "WAVEfmt " and another size: 4 + 4 + 8 + 4
             // = 20. The values are below 256, so changing the low byte is enough, and the chunk
             // sizes stay right.
             std::string w = Wav();
             w[20] = 2;  // ADPCM
             WriteFile(g.Path("gamedata/sound/s.wav"), w);
         },
         "gamedata/sound/s.wav:0: error:", "not PCM"},
        {"AAF without magic", [&](const TempGame& g) { WriteFile(g.Path("gamedata/anim.aaf"), "ZAFF1234"); },
         "gamedata/anim.aaf:0: error:", "not an AAF file"},
        {"AAF cut short",
         [&](const TempGame& g) {
             // Ten bytes less leave frame 4 with 22 of the 32 bytes its header claims. The three
             // frames before it are whole, so the message must name the fourth.
             std::string a = Aaf();
             WriteFile(g.Path("gamedata/anim.aaf"), a.substr(0, a.size() - 10));
         },
         "gamedata/anim.aaf:0: error:", "frame 4 (id 27 at byte"},
        {"background animation without its data marker second",
         [&](const TempGame& g) { WriteFile(g.Path("gamedata/anim.aaf"), Aaf(std::string("\xFF\xD8\xFF\xD9", 4))); },
         "gamedata/anim.aaf:0: error:", "frame 2 has id 11: a background animation starts with the header frame"},
        {"JPEG frame in a background animation",
         [&](const TempGame& g) {
             // The base animation has four frames, so this one is the fifth. Its content does not
             // matter: the id alone rules it out in a background animation.
             std::string a = Aaf();
             Frame(a, 31, "xx");
             WriteFile(g.Path("gamedata/anim.aaf"), a);
         },
         "gamedata/anim.aaf:0: error:", "frame 5 has id 31: background animations play raw, delta and bitmask frames only"},
        {"video with a JPEG header out of scope",
         [&](const TempGame& g) {
             g.Replace(ramp, "return_place::", "play_anim:gamedata/v.aaf:");
             std::string v = "ZAAF";
             le_Append32(v, 0);
             Frame(v, 10, AafHeader(320, 200));
             // The four bytes are the start and end markers of a JPEG with no tables between them,
             // so there is nothing to decode frames with. The header comes second here, which is
             // allowed in a video but not in a background animation.
             Frame(v, 11, std::string("\xFF\xD8\xFF\xD9", 4));
             Frame(v, 15, "");
             Frame(v, 31, "xx");
             WriteFile(g.Path("gamedata/v.aaf"), v);
         },
         "gamedata/v.aaf:0: error:", "frame 2: the JPEG header is outside what the frame decoder handles"},
        {"video too large for the frame buffer",
         [&](const TempGame& g) {
             g.Replace(ramp, "return_place::", "play_anim:gamedata/v.aaf:");
             std::string v = "ZAAF";
             le_Append32(v, 0);
             Frame(v, 10, AafHeader(320, 200));
             Frame(v, 15, "");
             // 320 x 200 pixels of 2 bytes are 128000 bytes, above the 96000 of the frame buffer.
             // The payload is really that long, so the frame is whole and its size is the only
             // thing wrong. No JPEG header is written, which makes this frame 3.
             Frame(v, 27, std::string(320 * 200 * 2, '\0'));
             WriteFile(g.Path("gamedata/v.aaf"), v);
         },
         "gamedata/v.aaf:0: error:", "frame 3: its 128000 bytes do not fit the 96000-byte frame buffer"},
        {"missing video", [&](const TempGame& g) { g.Replace(ramp, "return_place::", "play_anim:gamedata/none.aaf:"); },
         "ramp.plc:13: error:", "video 'gamedata/none.aaf' does not exist"},
        {"unterminated voice in a text file",
         [&](const TempGame& g) { WriteFile(g.Path("gamedata/text/t.txt"), "Fine\n@$gamedata/sound/voice.wav Hello\n"); },
         "gamedata/text/t.txt:2: error:", "voice markup '@$' without its closing '@'"},
        {"unterminated voice in say", [&](const TempGame& g) { g.Replace(ramp, "say:@$gamedata/sound/voice.wav@Hi", "say:Hi|@$x"); },
         "ramp.plc:12: error:", "spoken line 2: voice markup"},
        {"missing voice file", [&](const TempGame& g) { fs::remove(g.Path("gamedata/sound/voice.wav")); },
         "gamedata/text/t.txt:1: error:", "voice file 'gamedata/sound/voice.wav' does not exist"},
        {"missing text file", [&](const TempGame& g) { fs::remove(g.Path("gamedata/text/t.txt")); },
         "ramp.plc:7: error:", "text file 'gamedata/text/t.txt' does not exist"},
        {"missing mail file", [&](const TempGame& g) { g.Replace("gamedata/talk.dlg", "mail_file:gamedata/text/t.txt", "mail_file:gamedata/text/m.txt"); },
         "gamedata/talk.dlg:6: error:", "text file 'gamedata/text/m.txt' does not exist"},
        {"missing note file", [&](const TempGame& g) { g.Replace("gamedata/talk.dlg", "NOTE_FILE:gamedata/text/t.txt", "note_file:gamedata/text/n.txt"); },
         "gamedata/talk.dlg:7: error:", "text file 'gamedata/text/n.txt' does not exist"},
        {"dialogue sound the place lacks", [&](const TempGame& g) { g.Replace("gamedata/talk.dlg", "wait_sound:SND", "wait_sound:SND_NONE"); },
         "gamedata/talk.dlg:13: error:", "sound 'SND_NONE' is declared neither in this dialogue nor in every script"},
        {"choice without reply", [&](const TempGame& g) { g.Replace("gamedata/talk.dlg", "Hello=Hello to you.", "Hello"); },
         "gamedata/talk.dlg:3: error:", "choice 'Hello' has no '='"},
        {"missing key map", [&](const TempGame& g) { fs::remove(g.Path("keymap.default")); },
         "keymap.default:0: error:", "the key map is missing"},
        {"configured key map missing",
         [&](const TempGame& g) { g.Append("thetarvel.rc", "keymap = keys.map\n"); },
         "keys.map:0: error:", "the key map is missing"},
        {"bad key string", [&](const TempGame& g) { g.Replace("keymap.default", "@ESCAPE", "@Escape"); },
         "keymap.default:2: error:", "unknown key name 'Escape'"},
        {"missing font", [&](const TempGame& g) { fs::remove(g.Path("default.fnt")); },
         "default.fnt:0: error:", "the default font is missing"},
        {"broken font", [&](const TempGame& g) { WriteFile(g.Path("default.fnt"), "ZFONjunk"); },
         "default.fnt:0: error:", "the default font does not load"},
        {"missing pointer", [&](const TempGame& g) { fs::remove(g.Path("gamedata/misc/mousepointer/mousesd.jpg")); },
         "gamedata/misc/mousepointer/mousesd.jpg:0: error:", "pointer picture is missing"},
        {"missing loading picture", [&](const TempGame& g) { fs::remove(g.Path("gamedata/misc/loading/loading.jpg")); },
         "gamedata/misc/loading/loading.jpg:0: warning:", "loading picture is missing"},
        {"missing PDA picture", [&](const TempGame& g) { fs::remove(g.Path("gamedata/misc/pda/pdamask.jpg")); },
         "ramp.plc:8: error:", "PDA picture 'gamedata/misc/pda/pdamask.jpg' does not exist"},
        {"PDA mask without a button colour",
         [&](const TempGame& g) { WriteJpeg(g.Path("gamedata/misc/pda/pdamask.jpg"), 64, 48, 0, 0, 255); },
         "gamedata/misc/pda/pdamask.jpg:0: warning:", "no pixel decodes to the colour 0x6000 of the PDA's items button"},
        {"missing first place", [&](const TempGame& g) { fs::remove(g.Path(first)); },
         "gamedata/misc/licence/licence.plc:0: error:", "the first place is missing"},
        {"missing new-game place",
         [&](const TempGame& g) {
             // The door follows the file to its new name, so no link is broken and the place can
             // still be reached. What remains is the fixed path of the new-game place, now without
             // a file.
             g.Replace(first, "ramp/ramp.plc:0:0:Door", "ramp/ramp2.plc:0:0:Door");
             fs::rename(g.Path(ramp), g.Path("gamedata/scenes/spaceport/ramp/ramp2.plc"));
         },
         "gamedata/scenes/spaceport/ramp/ramp.plc:0: error:", "the new-game place is missing"},
        {"items file header", [&](const TempGame& g) { g.Replace("gamedata/items.dat", "[key]", "[key"); },
         "gamedata/items.dat:2: error:", "item header does not parse"},
        {"items file picture", [&](const TempGame& g) { g.Replace("gamedata/items.dat", "key1.jpg", "key9.jpg"); },
         "gamedata/items.dat:2: error:", "state picture 'gamedata/pics/key9.jpg' does not exist"},
        {"last line without line end", [&](const TempGame& g) { g.Append(ramp, "0:0:0:0:1:1:4:::0:0::0::"); },
         "ramp.plc:14: error:", "the last line has no line end"},
        // Warnings.
        {"item title the engine cuts",
         [&](const TempGame& g) { g.Replace("gamedata/items.dat", "(Key)", "(The rusty key of the old lighthouse)"); },
         "gamedata/items.dat:2: warning:", "ITM! Item 'key' on line 2: title cut to 31 characters."},
        {"unreachable place", [&](const TempGame& g) { WriteFile(g.Path("gamedata/lost.plc"), "# lost\n"); },
         "gamedata/lost.plc:0: warning:", "no one can reach this place"},
        {"hidden descriptor", [&](const TempGame& g) { g.Append(ramp, "0:0:110:10:200:100:4:say:Never:0:0:Read:1::\n"); },
         "ramp.plc:14: warning:", "hidden behind the descriptor on line 7"},
        {"condition value above 255", [&](const TempGame& g) { g.Replace(ramp, "65521,502:+9,0", "65521,502:+9,300"); },
         "ramp.plc:11: warning:", "condition value 300 is compared modulo 256 (as 44)"},
        {"minus in a condition", [&](const TempGame& g) { g.Replace(ramp, "65521,502:+9,0", "65521,502:-9,0"); },
         "ramp.plc:11: warning:", "condition value -9 means greater than 9"},
        {"minus in an assignment", [&](const TempGame& g) { g.Replace(ramp, ":503:+1:Hi", ":503:-1:Hi"); },
         "ramp.plc:12: warning:", "assigned value -1 adds 1"},
        {"assignment to variable 0", [&](const TempGame& g) { g.Replace(ramp, ":503:+1:Hi", ":0:1:Hi"); },
         "ramp.plc:12: warning:", "assigning to variable 0"},
        {"unknown setting", [&](const TempGame& g) { g.Append("thetarvel.rc", "# settings\nsounds = no\n"); },
         "thetarvel.rc:5: warning:", "unknown setting 'sounds'"},
        {"indented setting", [&](const TempGame& g) { g.Append("thetarvel.rc", "  keymap = keys.map\n"); },
         "thetarvel.rc:4: warning:", "setting 'keymap' does not start the line; the engine ignores it"},
        {"long resource name",
         [&](const TempGame& g) {
             g.Replace(ramp, "$gamedata/sound/s.wav:SND\n", "$gamedata/sound/s.wav:SND\n$gamedata/sound/s.wav:SND_A_VERY_LONG_NAME\n");
         },
         "ramp.plc:3: warning:", "'SND_A_VERY_LONG_NAME' is known as 'SND_A_VERY_LONG_NAM'"},
        {"video mode out of range", [&](const TempGame& g) { g.Append("thetarvel.rc", "videomode = 7\n"); },
         "thetarvel.rc:4: warning:", "videomode 7 is not 1 to 4"},
        {"not a number", [&](const TempGame& g) { g.Replace(ramp, "0:0:610:10:700", "0:0:610:ten:700"); },
         "ramp.plc:13: error:", "y1 'ten' is not a number"},
        {"runaway descriptor", [&](const TempGame& g) { g.Append(ramp, "0:0:0:0:1023:767:0:say:Again:0:0::0::\n"); },
         "ramp.plc:14: warning:", "fires again at once"},
    };
    // Every case gets a fresh game, damages it and lints it once. SCOPED_TRACE adds the name of
    // the case to failures inside the loop, which would otherwise all point at the same few lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempGame g;
        c.breakIt(g);
        Result r = g.Lint();
        EXPECT_NE(r.out.find(c.where), std::string::npos) << r.out;
        // find gives npos when the place is not reported, and substr throws for a start past the
        // end. The smaller of npos and the size gives an empty line, so the case fails with the
        // report printed instead of stopping the test.
        std::string line = r.out.substr(std::min(r.out.find(c.where), r.out.size()));
        // Cuts at the line end, so that the message is looked for on the reported line and not
        // somewhere later in the output. Only the first line that matches where is looked at; a
        // case with two findings at one place has to expect the first.
        line = line.substr(0, line.find('\n'));
        EXPECT_NE(line.find(c.what), std::string::npos) << r.out;
        // An error makes lint exit with 1, warnings alone leave it at 0. The expected status
        // follows from the ending of where, so the table needs no field for it.
        const bool error = std::string(c.where).ends_with("error:");
        EXPECT_EQ(r.status, error ? 1 : 0) << r.out;
        // A case that expects a warning must not cause an error as well. Cases that expect an
        // error may print further lines, since one damage can have several results.
        if (!error) {
            EXPECT_EQ(r.out.find(": error:"), std::string::npos) << r.out;
        }
    }
}

// Each check of a mistake an author makes, with the whole line it prints.
struct Exact {
    const char* name;
    std::function<void(const TempGame&)> breakIt;
    // A std::string and not a pointer, because many of the lines are joined at run time from the
    // path and the shared parts below.
    std::string line;  // "FILE:LINE: error: message", as printed
};

// Compares complete lines, so a changed word in a message of lint has to be changed here too. That
// keeps the advice given to authors under test, with the numbers in it.
TEST(Lint, EachMistakePrintsItsWholeMessage)
{
    if (!HaveKit())
        GTEST_SKIP() << "tarvelkit not built";
    const std::string ramp = kRamp;
    // Ends in a colon, so a case goes on directly with its line number, as in R + "13: error:
    // ...".
    const std::string R = std::string(kRamp) + ":";
    const std::string ascii = ": they draw only the characters 32 to 126 (plain ASCII) and leave the others out";
    // Builds the message for a refused sound from its two changing parts: what the file is, and
    // the engine's own reason in brackets. The format advice and the sox command are the same for
    // each case, so they are written once.
    auto sound = [](const std::string& is, const std::string& reason) {
        return "gamedata/sound/s.wav:0: error: the engine refuses this sound (" + reason + "): it is " + is +
               ". The engine plays PCM WAV files with a 16-byte \"fmt \" chunk, 8 or 16 bits, 1 or 2 channels, and "
               "the \"data\" chunk in the first 1024 bytes; convert it with: sox 'gamedata/sound/s.wav' -r 22050 -c 2 "
               "-b 8 -e unsigned-integer fixed.wav && mv fixed.wav 'gamedata/sound/s.wav'";
    };
    const std::vector<Exact> cases = {
        // Fonts.
        {"font file without DEFAULT",
         [](const TempGame& g) { WriteBytes(g.Path("default.fnt"), core_test::BoxFont("Sans", 6, 8)); },
         "default.fnt:0: error: no font named \"DEFAULT\" in this file (it has \"Sans\"): the engine draws all text "
         "with DEFAULT and does not start without it"},
        {"font named in the wrong case",
         [](const TempGame& g) { WriteBytes(g.Path("default.fnt"), core_test::BoxFont("Default", 6, 8)); },
         "default.fnt:0: error: no font named \"DEFAULT\" in this file (it has \"Default\"): the engine draws all "
         "text with DEFAULT and does not start without it; names are compared case-sensitively: rename \"Default\" "
         "to \"DEFAULT\" (tarvelkit font build SRC --name DEFAULT ...)"},
        {"font too tall for menu clicks",
         [](const TempGame& g) { WriteBytes(g.Path("default.fnt"), core_test::BoxFont("DEFAULT", 6, 20)); },
         "default.fnt:0: warning: the DEFAULT font is 20 pixels high, but a dialogue menu line reacts to clicks only "
         "in its top 11 rows (its hit rectangle is 10 pixels high whatever the font): the lower 9 rows of each line "
         "cannot be clicked (the first menu is at gamedata/talk.dlg:3); use a DEFAULT font of at most 16 pixels"},
        {"menu taller than the screen",
         [](const TempGame& g) {
             // A line takes the font height plus 2, so 16 gives 18: 25 x 18 + 40 = 490 rows, over
             // the 480 of the screen. With 24 choices it is 472 and fits. The list has a bar
             // before each choice but the first, as a leading bar would add an empty one.
             WriteBytes(g.Path("default.fnt"), core_test::BoxFont("DEFAULT", 6, 16));
             std::string list;
             for (int i = 0; i < 25; ++i)
                 list += std::string(i ? "|" : "") + "a=b";
             g.Replace("gamedata/talk.dlg", "Hello=Hello to you.|Bye=@$gamedata/sound/voice.wav@Bye.", list);
         },
         "gamedata/talk.dlg:3: error: a menu of 25 choices needs 25 x 18 + 40 = 490 rows of the 480-pixel screen "
         "(lines 18 apart in the DEFAULT font): the engine does not show it and ends the dialogue; at most 24 choices "
         "fit"},
        // Text the fonts cannot draw.
        {"typographic quote and dash in say",
         [&](const TempGame& g) { g.Replace(ramp, "Hi|There", "Hi|It\u2019s here \u2014 now"); },
         R + "12: warning: spoken line 2: the fonts cannot draw '\u2019' (U+2019 RIGHT SINGLE QUOTATION MARK; write ' "
             "instead) and '\u2014' (U+2014 EM DASH; write - instead)" + ascii},
        {"Latin-1 byte in a text file",
         [](const TempGame& g) { g.Replace("gamedata/text/t.txt", "Second line", "Caf\xE9"); },
         "gamedata/text/t.txt:2: warning: the fonts cannot draw the byte 0xE9 (not UTF-8; '\u00e9' in Latin-1)" + ascii},
        {"tab in a label", [&](const TempGame& g) { g.Replace(ramp, ":Read:1:", ":Re\tad:1:"); },
         R + "7: warning: label: the fonts cannot draw a tab (\\t)" + ascii},
        {"spoken line wider than the screen",
         [&](const TempGame& g) { g.Replace(ramp, "Hi|There", "Hi|" + std::string(110, 'w')); },
         R + "12: warning: spoken line 2: a spoken line is centred on the 640-pixel screen: this one is 660 pixels "
             "wide in the DEFAULT font and runs off both sides; split it in two"},
        // Settings.
        {"switch other than yes or no", [](const TempGame& g) { g.Replace("thetarvel.rc", "sound = yes", "sound = on"); },
         "thetarvel.rc:3: warning: sound = on: the engine takes yes or no here (or a number) and reads 'on' as 0, so "
         "sound is off; write sound = yes or sound = no"},
        {"switch without =", [](const TempGame& g) { g.Replace("thetarvel.rc", "sound = yes", "sound yes"); },
         "thetarvel.rc:3: warning: setting 'sound' without '=': the engine sets it to 0; write sound = VALUE"},
        {"number out of range", [](const TempGame& g) { g.Append("thetarvel.rc", "speech = 5\n"); },
         "thetarvel.rc:4: warning: speech 5 is not 0 to 3 (1 subtitles, 2 voices, 3 both, 0 neither)"},
        {"display driver in capitals", [](const TempGame& g) { g.Replace("thetarvel.rc", "= sdl\nSound", "= SDL\nSound"); },
         "thetarvel.rc:1: error: DisplayDriver 'SDL' is not 'sdl', the only display driver (compared "
         "case-sensitively): the game does not start"},
        {"no settings file", [](const TempGame& g) { fs::remove(g.Path("thetarvel.rc")); },
         "thetarvel.rc:0: error: the settings file is missing; the engine does not start without it (it reads it "
         "as a plain file, never from a package, and needs at least 'DisplayDriver = sdl')"},
        // Key map.
        {"lowercase key name", [](const TempGame& g) { g.Append("keymap.default", "59 @f1\n"); },
         "keymap.default:4: warning: '@f1' maps key 59 to the character '@': key names are upper case (write @F1)"},
        {"unknown key name", [](const TempGame& g) { g.Replace("keymap.default", "@ESCAPE", "@ESC"); },
         "keymap.default:2: error: unknown key name 'ESC': the line is ignored. Key names (upper case): BACKSPACE "
         "TAB ENTER ESCAPE F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 SPACE RIGHT LEFT DOWN UP DELETE"},
        {"key condition the key map cannot produce",
         [&](const TempGame& g) {
             g.Append(ramp, "65534:27:0:0:1023:767:0:say:Escape:65534:0::0::\n"
                            "65534:120:0:0:1023:767:0:say:Ex:65534:0::0::\n");
         },
         R + "15: warning: the condition 65534:120 waits for the key 'x' (code 120), which no key of the key map "
             "produces: the record never fires"},
        // Items.
        {"item header without [",
         [](const TempGame& g) { g.Append("gamedata/items.dat", "lamp] 510 511 1 30 30 40 40 (Lamp) gamedata/pics/icon.jpg\n"); },
         "gamedata/items.dat:4: error: this looks like the header of item 'lamp' but does not start with '[': the "
         "engine reads it as a line of the description of 'key' (line 2), and there is no item 'lamp'"},
        {"item header that does not parse", [](const TempGame& g) { g.Replace("gamedata/items.dat", "(Key)", "(Key"); },
         "gamedata/items.dat:2: error: item header does not parse (no ')' after the title); the engine does not "
         "start. A header reads: [name] heldVar stateVar initial x1 y1 x2 y2 (title) icon state1 state2"},
        {"state picture smaller than the item's place",
         [](const TempGame& g) { WriteJpeg(g.Path("gamedata/pics/key1.jpg"), 16, 16, 255, 255, 0); },
         "gamedata/items.dat:2: warning: state picture 'gamedata/pics/key1.jpg' is 16x16, but the item's rectangle "
         "reaches (20,20): state pictures are whole pictures of the place, of which the rectangle is cut out"},
        // Dialogues.
        {"dialogue without a way out",
         [&](const TempGame& g) {
             // The new record on the ramp starts the dialogue, so that it is in use when lint
             // judges it. Its two entries only choose and speak, setting variable 300 back and
             // forth between 1 and 0, and never leave.
             g.Append(ramp, "0:0:710:10:800:100:4:start_dialogue:gamedata/stuck.dlg:0:0:Stuck:1::\n");
             WriteFile(g.Path("gamedata/stuck.dlg"), "300:0:301:choose:A=B|C=D:300:1:\n300:1:0:say:Hm.:300:0:\n");
         },
         "gamedata/stuck.dlg:0: error: no entry of this dialogue leaves it (exit_dialogue, switch_place, "
         "return_place or PDA2000): once it is started the player cannot get out"},
        {"switch_place to a dialogue",
         [&](const TempGame& g) { g.Replace(ramp, "return_place::", "switch_place:gamedata/talk.dlg:"); },
         R + "13: error: switch_place leads to 'gamedata/talk.dlg', a dialogue, which is read as a place: start it "
             "with start_dialogue"},
        {"start_dialogue of a place",
         [&](const TempGame& g) { g.Replace(ramp, "return_place::", "start_dialogue:" + std::string(kFirst) + ":"); },
         R + "13: error: start_dialogue runs 'gamedata/misc/licence/licence.plc', a place, as a dialogue: go there "
             "with switch_place"},
        // Pictures and rectangles.
        {"picture larger than the page",
         [&](const TempGame& g) {
             WriteJpeg(g.Path("gamedata/pics/big.jpg"), 1100, 800, 0, 0, 128);
             g.Replace(ramp, "$gamedata/sound/s.wav:SND\n", "$gamedata/sound/s.wav:SND\n!gamedata/pics/big.jpg:PIC_BIG\n");
         },
         R + "3: warning: picture 'gamedata/pics/big.jpg' is 1100x800, larger than the 1024x768 page: the part "
             "beyond the page is cut off"},
        {"reversed rectangle", [&](const TempGame& g) { g.Replace(ramp, "0:0:610:10:700:100", "0:0:700:10:610:100"); },
         R + "13: warning: the rectangle (700,10)-(610,100) is reversed (x2 < x1): it holds no point, so the record "
             "never fires; write the top left corner first"},
        {"rectangle outside the scroll area",
         [&](const TempGame& g) { g.Replace(ramp, "0:0:610:10:700:100", "0:0:700:10:800:100"); },
         R + "13: warning: the rectangle (700,10)-(800,100) lies outside the place's 640x480 scroll area: the "
             "pointer never gets there, so the record never fires"},
        {"black loading picture",
         [](const TempGame& g) { WriteJpeg(g.Path("gamedata/misc/loading/loading.jpg"), 64, 32, 0, 0, 0); },
         "gamedata/misc/loading/loading.jpg:0: warning: 100% of the loading picture is black, and it is drawn as a "
         "sprite, in which black (every colour that packs to 0: red and blue below 8, green below 4) is "
         "transparent: the previous place shows through there; use a very dark grey such as (8,8,8) where it is "
         "to be black"},
        {"missing loading picture", [](const TempGame& g) { fs::remove(g.Path("gamedata/misc/loading/loading.jpg")); },
         "gamedata/misc/loading/loading.jpg:0: warning: the loading picture is missing; the engine runs without it "
         "(nothing is shown while a place is read)"},
        // Sounds the engine refuses.
        {"WAV with an 18-byte fmt chunk", [](const TempGame& g) { WriteFile(g.Path("gamedata/sound/s.wav"), Wav(100, 1, 1, 8, 18)); },
         sound("a PCM WAV file with 1 channel of 8-bit samples at 22050 Hz: its \"fmt \" chunk is 18 bytes long, "
               "not 16", "WAV! Bad format: Bad fmt size")},
        {"24-bit WAV", [](const TempGame& g) { WriteFile(g.Path("gamedata/sound/s.wav"), Wav(300, 1, 2, 24)); },
         sound("a PCM WAV file with 2 channels of 24-bit samples at 22050 Hz: its samples have 24 bits, not 8 or 16",
               "WAV! Bad file format")},
        {"floating-point WAV", [](const TempGame& g) { WriteFile(g.Path("gamedata/sound/s.wav"), Wav(400, 3, 1, 32, 18)); },
         sound("a floating-point WAV file with 1 channel of 32-bit samples at 22050 Hz: its \"fmt \" chunk is 18 bytes "
               "long, not 16 and its samples are floating-point numbers", "WAV! Bad format: Bad fmt size")},
        {"ADPCM WAV", [](const TempGame& g) { WriteFile(g.Path("gamedata/sound/s.wav"), Wav(100, 2, 1, 4, 20)); },
         sound("a Microsoft ADPCM WAV file with 1 channel at 22050 Hz: its \"fmt \" chunk is 20 bytes long, not 16 and "
               "its samples are not PCM", "WAV! Bad format: Bad fmt size")},
        {"six-channel WAV", [](const TempGame& g) { WriteFile(g.Path("gamedata/sound/s.wav"), Wav(120, 0xFFFE, 6, 16, 40, 44100)); },
         sound("a WAVE_FORMAT_EXTENSIBLE PCM WAV file with 6 channels of 16-bit samples at 44100 Hz: its \"fmt \" "
               "chunk is 40 bytes long, not 16", "WAV! Bad format: Bad fmt size")},
        {"WAV cut short",
         [](const TempGame& g) {
             // Only sample bytes are removed, so the headers are whole and the data chunk still
             // claims 100 bytes with 50 left. This separates a short file from one with a bad
             // format.
             std::string w = Wav(100);
             WriteFile(g.Path("gamedata/sound/s.wav"), w.substr(0, w.size() - 50));
         },
         sound("a PCM WAV file with 1 channel of 8-bit samples at 22050 Hz: its \"data\" chunk claims 100 bytes but "
               "the file holds 50 after it (the file is cut short)",
               "WAV! Unexpected EOF reading samples from WAV file: Input/output error")},
        // Better words for what it found before.
        {"condition written with =", [&](const TempGame& g) { g.Replace(ramp, "0:0:610:10:700:100", "204=1:610:10:700:100"); },
         R + "13: error: condition '204=1' is written with '=': a condition is two fields, the variables and then the "
             "values, written '204:1:' (the record has 13 fields; a place record has 14)"},
        {"assignment written with =", [&](const TempGame& g) { g.Replace(ramp, "return_place::0:0:Back", "return_place::503=1:Back"); },
         R + "13: error: assignment '503=1' is written with '=': an assignment is two fields, the variables and then "
             "the values, written '503:1:' (the record has 13 fields; a place record has 14)"},
        {"colon in say text", [&](const TempGame& g) { g.Replace(ramp, "Hi|There", "Time: 12:00"); },
         R + "12: error: the 'say' text holds ':', which ends a field (the record has 16 fields; a place record has "
             "14): write '@.' where a colon is to be shown"},
        {"colon in a label", [&](const TempGame& g) { g.Replace(ramp, ":Read:1::", ":Read: now:1::"); },
         R + "7: error: the label holds ':', which ends a field (the record has 15 fields; a place record has 14): a "
             "label cannot show a colon"},
        {"byte-order mark", [&](const TempGame& g) { WriteFile(g.Path(ramp), "\xEF\xBB\xBF# ramp\n" + Read(g.Path(ramp))); },
         R + "1: error: the file starts with a UTF-8 byte-order mark (the bytes EF BB BF), which the engine reads as "
             "three characters of the first line: the line is not the comment, resource line or record it looks "
             "like; save the file as UTF-8 without BOM"},
        {"blank after a resource name", [&](const TempGame& g) { g.Replace(ramp, ":PIC_ROOM\n", ":PIC_ROOM \n"); },
         R + "1: error: resource name 'PIC_ROOM ' has a blank after it, which belongs to the name: verbs that name "
             "'PIC_ROOM' do not find it"},
        {"its use", [&](const TempGame& g) { g.Replace(ramp, ":PIC_ROOM\n", ":PIC_ROOM \n"); },
         R + "5: error: picture 'PIC_ROOM' is not declared in this script (line 1 declares it with a blank around "
             "the name)"},
        {"tab after a resource name", [&](const TempGame& g) { g.Replace(ramp, ":PIC_ROOM\n", ":PIC_ROOM\t\n"); },
         R + "1: error: resource name 'PIC_ROOM\\t' has a blank after it, which belongs to the name: verbs that name "
             "'PIC_ROOM' do not find it"},
        {"names that collide after 19 characters",
         [&](const TempGame& g) {
             g.Replace(ramp, "$gamedata/sound/s.wav:SND\n",
                       "$gamedata/sound/s.wav:SND\n$gamedata/sound/s.wav:SND_A_VERY_LONG_NAME1\n"
                       "$gamedata/sound/s.wav:SND_A_VERY_LONG_NAME2\n");
         },
         R + "4: error: resource names 'SND_A_VERY_LONG_NAME2' and 'SND_A_VERY_LONG_NAME1' (line 3) collide: the "
             "engine keeps the first 19 characters of a name, so both are 'SND_A_VERY_LONG_NAM' and this one "
             "replaces the other"},
    };
    for (const Exact& c : cases) {
        SCOPED_TRACE(c.name);
        TempGame g;
        c.breakIt(g);
        Result r = g.Lint();
        // A line end is put around both texts, so the expected line must match from start to
        // finish. The one in front of the output lets its first line match as well.
        EXPECT_NE(("\n" + r.out).find("\n" + c.line + "\n"), std::string::npos) << "wanted:\n" << c.line << "\ngot:\n" << r.out;
        // The severity is the word that comes first in the line, since a message could quote the
        // other one later. A word that is absent gives npos, the largest value, and so loses the
        // comparison.
        const bool error = c.line.find(": error: ") < c.line.find(": warning: ");
        EXPECT_EQ(r.status, error ? 1 : 0) << r.out;
    }
}

// Takes one game through four states of its package: complete, with a dead link, without its
// package file and with a wrong index. The steps build on each other, as the last two damage the
// package written by the second run of pack.
TEST(Lint, PackedGameIsReadThroughTheIndex)
{
    if (!HaveKit())
        GTEST_SKIP() << "tarvelkit not built";
    TempGame g;
    // A second temporary directory, apart from the one of g, so that lint sees only what pack
    // wrote and cannot fall back on the loose files.
    char t[] = "/tmp/tarvel_lintpack_XXXXXX";
    std::string packed = mkdtemp(t);
    ASSERT_EQ(Shell(kit + " pack -o " + packed + " " + g.dir).status, 0);
    Result r = Shell(kit + " lint " + packed);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    // A place missing from the package is reported at the line that leads there.
    g.Replace(kFirst, "ramp/ramp.plc:0:0:Door", "ramp/rump.plc:0:0:Door");
    // The directory is emptied and made again before packing, so that nothing of the first package
    // is left to be read by mistake.
    fs::remove_all(packed);
    fs::create_directories(packed);
    ASSERT_EQ(Shell(kit + " pack -o " + packed + " " + g.dir).status, 0);
    r = Shell(kit + " lint " + packed);
    EXPECT_EQ(r.status, 1);
    // The line number is the same as for loose files, which shows that the script text comes
    // through packing unchanged.
    EXPECT_NE(r.out.find("licence.plc:5: error: place 'gamedata/scenes/spaceport/ramp/rump.plc' does not exist"),
              std::string::npos)
        << r.out;
    // A package file gone: its entries cannot be opened.
    fs::remove(packed + "/gamedata.pak");
    // The index is still there and lists entries of the package file just removed, so the error is
    // reported against the index.
    r = Shell(kit + " lint " + packed);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("gamedata.idx:0: error: package file 'gamedata.pak' is missing"), std::string::npos) << r.out;
    // An index that claims more entries than it holds.
    std::string idx = Read(packed + "/gamedata.idx");
    // Byte 8 belongs to the entry count, and the message shows the new value as 200. No entries
    // are added, so the index is too short for its claim. Only the message is checked here,
    // because the missing package file would give an error status by itself.
    idx[8] = char(200);
    WriteFile(packed + "/gamedata.idx", idx);
    r = Shell(kit + " lint " + packed);
    EXPECT_NE(r.out.find("gamedata.idx:0: error: the index claims 200 entries"), std::string::npos) << r.out;
    fs::remove_all(packed);
}

// Help that was asked for is printed on standard output with status 0. A call without a directory,
// or with one that does not exist, gives 1.
TEST(Lint, UsageAndHelp)
{
    if (!HaveKit())
        GTEST_SKIP() << "tarvelkit not built";
    Result r = Shell(kit + " lint --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: tarvelkit lint GAMEDIR"), std::string::npos);
    EXPECT_EQ(Shell(kit + " lint").status, 1);
    r = Shell(kit + " lint /nonexistent/game");
    EXPECT_EQ(r.status, 1);
    // Every subcommand is listed, and every option of the engine.
    r = Shell(kit + " --help");
    EXPECT_EQ(r.status, 0);
    // The line end and two blanks before the name, and the blank after it, match an entry of the
    // command list. A word such as "new" or "map" inside a sentence does not count. A new
    // subcommand has to be added here by hand.
    for (const char* command : {"new", "font", "pack", "list", "unpack", "aaf", "lint", "map", "graph", "save", "cover"})
        EXPECT_NE(r.out.find(std::string("\n  ") + command + " "), std::string::npos) << command << "\n" << r.out;
    r = Shell(TARVEL_BINARY_DIR "/tarvel --help");
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--game DIR", "--replay FILE", "--record FILE", "--help", "--version"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;
}

// Lints the demo as the build put it together, not its source files. No output is allowed, so a
// new warning in lint that touches the demo shows up here even though the status stays 0.
TEST(Lint, DemoIsClean)
{
    const std::string demo = TARVEL_BINARY_DIR "/demo";
    // The settings file stands for a finished demo: the demo is a target of its own, and the
    // directory may be missing or not yet filled.
    if (!HaveKit() || !fs::exists(demo + "/thetarvel.rc"))
        GTEST_SKIP() << "needs tarvelkit and the built demo (--target demo)";
    Result r = Shell(kit + " lint " + demo);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

} // namespace
