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

const std::string kit = TARVEL_BINARY_DIR "/tarvelkit";

struct Result {
    int status = -1;
    std::string out;
};

Result Shell(const std::string& command)
{
    Result r;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string Read(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// An 8-bit mono PCM WAV of n samples.
std::string Wav(uint32_t n = 100)
{
    std::string s = "RIFF";
    le_Append32(s, 36 + n);
    s += "WAVEfmt ";
    le_Append32(s, 16);
    le_Append16(s, 1);      // PCM
    le_Append16(s, 1);      // mono
    le_Append32(s, 22050);
    le_Append32(s, 22050);  // bytes a second
    le_Append16(s, 1);      // block align
    le_Append16(s, 8);
    s += "data";
    le_Append32(s, n);
    s += std::string(n, char(128));
    return s;
}

void Frame(std::string& s, unsigned id, const std::string& payload)
{
    le_Append16(s, id);
    le_Append16(s, 0);
    le_Append32(s, uint32_t(payload.size()));
    s += payload;
}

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
    std::string s = "ZAAF";
    le_Append32(s, 0);
    Frame(s, 10, AafHeader(4, 4, 100, 100));
    if (!jfif.empty())
        Frame(s, 11, jfif);
    Frame(s, 15, "");
    Frame(s, 27, std::string(32, '\x11'));
    Frame(s, 27, std::string(32, '\x22'));
    return s;
}

// A PDA mask: five stripes in the button colours, stored at full quality
// without chroma subsampling so that they decode exactly.
void WriteMask(const std::string& path)
{
    static const unsigned char colours[5][3] = {{100, 0, 0}, {148, 0, 0}, {204, 0, 0}, {255, 0, 0}, {0, 0, 255}};
    const int w = 80, h = 16;
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(&rgb[(size_t(y) * w + x) * 3], colours[x / 16], 3);
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    for (int i = 0; i < 3; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &rgb[size_t(c.next_scanline) * w * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

using core_test::WriteBytes;
using core_test::WriteFile;
using core_test::WriteJpeg;

const char* const kFirst = "gamedata/misc/licence/licence.plc";
const char* const kRamp = "gamedata/scenes/spaceport/ramp/ramp.plc";

// A small game that lints clean: both start places, a dialogue started from
// the ramp that uses the ramp's picture, a global sound, an item, a text
// file with a voice, a background animation and the PDA.
void MakeBase(const std::string& dir)
{
    auto at = [&](const std::string& p) { return dir + "/" + p; };
    WriteFile(at("keymap.default"), "# keys\n1 @ESCAPE\n30 a A\n");
    WriteBytes(at("default.fnt"), core_test::BoxFont("DEFAULT", 6, 8));
    for (const char* p : {"mouse", "mousep", "mouseq", "mousesl", "mousesr", "mousesu", "mousesd"})
        WriteJpeg(at(std::string("gamedata/misc/mousepointer/") + p + ".jpg"), 16, 16, 255, 255, 255);
    WriteJpeg(at("gamedata/misc/loading/loading.jpg"), 64, 32, 0, 0, 255);
    WriteMask(at("gamedata/misc/pda/pdamask.jpg"));
    for (const char* p : {"pdaback", "pda.icon_new", "pda.icon_load", "pda.icon_save", "pda.icon_config",
                          "pda.icon_exit"})
        WriteJpeg(at(std::string("gamedata/misc/pda/") + p + ".jpg"), 32, 32, 0, 255, 0);
    WriteJpeg(at("gamedata/pics/room.jpg"), 640, 480, 0, 128, 0);
    WriteJpeg(at("gamedata/pics/icon.jpg"), 32, 32, 255, 0, 0);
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

struct TempGame {
    std::string dir;
    TempGame()
    {
        char t[] = "/tmp/tarvel_lint_XXXXXX";
        dir = mkdtemp(t);
        MakeBase(dir);
    }
    ~TempGame() { fs::remove_all(dir); }
    std::string Path(const std::string& p) const { return dir + "/" + p; }
    void Replace(const std::string& file, const std::string& from, const std::string& to) const
    {
        std::string s = Read(Path(file));
        size_t at = s.find(from);
        ASSERT_NE(at, std::string::npos) << from << " not in " << file;
        s.replace(at, from.size(), to);
        WriteFile(Path(file), s);
    }
    void Append(const std::string& file, const std::string& text) const { WriteFile(Path(file), Read(Path(file)) + text); }
    Result Lint() const { return Shell(kit + " lint " + dir); }
};

bool HaveKit() { return access(kit.c_str(), X_OK) == 0; }

TEST(Lint, BaseGameIsClean)
{
    if (!HaveKit())
        GTEST_SKIP() << "tarvelkit not built";
    TempGame g;
    Result r = g.Lint();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

struct Case {
    const char* name;
    std::function<void(const TempGame&)> breakIt;
    const char* where;  // "FILE:LINE: error:" or "FILE:LINE: warning:"
    const char* what;   // part of the message
};

std::string Long(size_t n) { return std::string(n, 'x'); }

TEST(Lint, EachProblemIsReportedAtItsLine)
{
    if (!HaveKit())
        GTEST_SKIP() << "tarvelkit not built";
    const std::string ramp = kRamp;
    const std::string first = kFirst;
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
             std::string jpg = Read(g.Path("gamedata/pics/room.jpg"));
             WriteFile(g.Path("gamedata/pics/room.jpg"), jpg.substr(0, jpg.size() * 2 / 3));
         },
         "gamedata/pics/room.jpg:0: warning:", "picture decodes with a warning"},
        {"missing picture", [&](const TempGame& g) { g.Replace(ramp, "!gamedata/pics/room.jpg", "!gamedata/pics/rom.jpg"); },
         "ramp.plc:1: error:", "picture 'gamedata/pics/rom.jpg' does not exist"},
        {"sound that is not WAV", [&](const TempGame& g) { WriteFile(g.Path("gamedata/sound/s.wav"), "RIFF....WAVEdata"); },
         "gamedata/sound/s.wav:0: error:", "not a PCM WAV file"},
        {"sound that is not PCM",
         [&](const TempGame& g) {
             std::string w = Wav();
             w[20] = 2;  // ADPCM
             WriteFile(g.Path("gamedata/sound/s.wav"), w);
         },
         "gamedata/sound/s.wav:0: error:", "not PCM"},
        {"AAF without magic", [&](const TempGame& g) { WriteFile(g.Path("gamedata/anim.aaf"), "ZAFF1234"); },
         "gamedata/anim.aaf:0: error:", "not an AAF file"},
        {"AAF cut short",
         [&](const TempGame& g) {
             std::string a = Aaf();
             WriteFile(g.Path("gamedata/anim.aaf"), a.substr(0, a.size() - 10));
         },
         "gamedata/anim.aaf:0: error:", "frame 4 (id 27 at byte"},
        {"background animation without its data marker second",
         [&](const TempGame& g) { WriteFile(g.Path("gamedata/anim.aaf"), Aaf(std::string("\xFF\xD8\xFF\xD9", 4))); },
         "gamedata/anim.aaf:0: error:", "frame 2 has id 11: a background animation starts with the header frame"},
        {"JPEG frame in a background animation",
         [&](const TempGame& g) {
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
         [&](const TempGame& g) { WriteFile(g.Path("thetarvel.rc"), "keymap = keys.map\n"); },
         "keys.map:0: error:", "the key map is missing"},
        {"bad key string", [&](const TempGame& g) { g.Replace("keymap.default", "@ESCAPE", "@Escape"); },
         "keymap.default:2: error:", "Unknown KeyString"},
        {"missing font", [&](const TempGame& g) { fs::remove(g.Path("default.fnt")); },
         "default.fnt:0: error:", "the default font is missing"},
        {"broken font", [&](const TempGame& g) { WriteFile(g.Path("default.fnt"), "ZFONjunk"); },
         "default.fnt:0: error:", "the default font does not load"},
        {"missing pointer", [&](const TempGame& g) { fs::remove(g.Path("gamedata/misc/mousepointer/mousesd.jpg")); },
         "gamedata/misc/mousepointer/mousesd.jpg:0: error:", "pointer picture is missing"},
        {"missing loading picture", [&](const TempGame& g) { fs::remove(g.Path("gamedata/misc/loading/loading.jpg")); },
         "gamedata/misc/loading/loading.jpg:0: error:", "loading picture is missing"},
        {"missing PDA picture", [&](const TempGame& g) { fs::remove(g.Path("gamedata/misc/pda/pdamask.jpg")); },
         "ramp.plc:8: error:", "PDA picture 'gamedata/misc/pda/pdamask.jpg' does not exist"},
        {"PDA mask without a button colour",
         [&](const TempGame& g) { WriteJpeg(g.Path("gamedata/misc/pda/pdamask.jpg"), 64, 48, 0, 0, 255); },
         "gamedata/misc/pda/pdamask.jpg:0: warning:", "no pixel decodes to the colour 0x6000 of the PDA's items button"},
        {"missing first place", [&](const TempGame& g) { fs::remove(g.Path(first)); },
         "gamedata/misc/licence/licence.plc:0: error:", "the first place is missing"},
        {"missing new-game place",
         [&](const TempGame& g) {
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
        {"unknown setting", [&](const TempGame& g) { WriteFile(g.Path("thetarvel.rc"), "# settings\nsound = yes\nsounds = no\n"); },
         "thetarvel.rc:3: warning:", "unknown setting 'sounds'"},
        {"indented setting", [&](const TempGame& g) { WriteFile(g.Path("thetarvel.rc"), "  keymap = keys.map\n"); },
         "thetarvel.rc:1: warning:", "setting 'keymap' does not start the line; the engine ignores it"},
        {"long resource name",
         [&](const TempGame& g) {
             g.Replace(ramp, "$gamedata/sound/s.wav:SND\n", "$gamedata/sound/s.wav:SND\n$gamedata/sound/s.wav:SND_A_VERY_LONG_NAME\n");
         },
         "ramp.plc:3: warning:", "'SND_A_VERY_LONG_NAME' is known as 'SND_A_VERY_LONG_NAM'"},
        {"video mode out of range", [&](const TempGame& g) { WriteFile(g.Path("thetarvel.rc"), "videomode = 7\n"); },
         "thetarvel.rc:1: warning:", "videomode 7 is not 1 to 4"},
        {"not a number", [&](const TempGame& g) { g.Replace(ramp, "0:0:610:10:700", "0:0:610:ten:700"); },
         "ramp.plc:13: error:", "y1 'ten' is not a number"},
        {"runaway descriptor", [&](const TempGame& g) { g.Append(ramp, "0:0:0:0:1023:767:0:say:Again:0:0::0::\n"); },
         "ramp.plc:14: warning:", "fires again at once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempGame g;
        c.breakIt(g);
        Result r = g.Lint();
        EXPECT_NE(r.out.find(c.where), std::string::npos) << r.out;
        std::string line = r.out.substr(std::min(r.out.find(c.where), r.out.size()));
        line = line.substr(0, line.find('\n'));
        EXPECT_NE(line.find(c.what), std::string::npos) << r.out;
        const bool error = std::string(c.where).ends_with("error:");
        EXPECT_EQ(r.status, error ? 1 : 0) << r.out;
        if (!error) {
            EXPECT_EQ(r.out.find(": error:"), std::string::npos) << r.out;
        }
    }
}

TEST(Lint, PackedGameIsReadThroughTheIndex)
{
    if (!HaveKit())
        GTEST_SKIP() << "tarvelkit not built";
    TempGame g;
    char t[] = "/tmp/tarvel_lintpack_XXXXXX";
    std::string packed = mkdtemp(t);
    ASSERT_EQ(Shell(kit + " pack -o " + packed + " " + g.dir).status, 0);
    Result r = Shell(kit + " lint " + packed);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    // A place missing from the package is reported at the line that leads there.
    g.Replace(kFirst, "ramp/ramp.plc:0:0:Door", "ramp/rump.plc:0:0:Door");
    fs::remove_all(packed);
    fs::create_directories(packed);
    ASSERT_EQ(Shell(kit + " pack -o " + packed + " " + g.dir).status, 0);
    r = Shell(kit + " lint " + packed);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("licence.plc:5: error: place 'gamedata/scenes/spaceport/ramp/rump.plc' does not exist"),
              std::string::npos)
        << r.out;
    // A package file gone: its entries cannot be opened.
    fs::remove(packed + "/gamedata.pak");
    r = Shell(kit + " lint " + packed);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("gamedata.idx:0: error: package file 'gamedata.pak' is missing"), std::string::npos) << r.out;
    // An index that claims more entries than it holds.
    std::string idx = Read(packed + "/gamedata.idx");
    idx[8] = char(200);
    WriteFile(packed + "/gamedata.idx", idx);
    r = Shell(kit + " lint " + packed);
    EXPECT_NE(r.out.find("gamedata.idx:0: error: the index claims 200 entries"), std::string::npos) << r.out;
    fs::remove_all(packed);
}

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
    for (const char* command : {"font", "pack", "list", "unpack", "aaf", "lint"})
        EXPECT_NE(r.out.find(std::string("\n  ") + command + " "), std::string::npos) << command << "\n" << r.out;
    r = Shell(TARVEL_BINARY_DIR "/tarvel --help");
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--game DIR", "--replay FILE", "--record FILE", "--help", "--version"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;
}

TEST(Lint, DemoIsClean)
{
    const std::string demo = TARVEL_BINARY_DIR "/demo";
    if (!HaveKit() || !fs::exists(demo + "/thetarvel.rc"))
        GTEST_SKIP() << "needs tarvelkit and the built demo (--target demo)";
    Result r = Shell(kit + " lint " + demo);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

} // namespace
