// "tarvelkit web": what a published site holds. The page that reads it is
// tested in a real browser (tests/web).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "base/endian.h"
#include "kit_shell.h"
#include "support/core_support.h"

namespace fs = std::filesystem;

namespace {

using core_test::ReadFile;
using core_test::ScratchDir;
using core_test::WriteFile;
using kit_test::Shell;

// Publishes a tiny game with "tarvelkit web" and compares the site with what went in. ReadData is
// a second, independent reader of the game.data format, so a change to that format has to be made
// here too. The fixture writes a small engine, a game and one file beside the game; the tests add
// links, odd files or options, run the tool through Kit and look at the site directory or the zip.
const std::string kit = TARVEL_BINARY_DIR "/tarvelkit";

// The data file's entries: path -> bytes; empty map when it is malformed.
std::map<std::string, std::string> ReadData(const std::string& bytes)
{
    // The layout read here is the magic, a 32-bit count, then per entry a 16-bit path length, the
    // path, a 32-bit size and the bytes. The entry for thetarvel.rc takes 2 + 12 + 4 + 12 = 30
    // bytes.
    std::map<std::string, std::string> out;
    const std::string magic = "TARVELWEB1\n";
    if (bytes.compare(0, magic.size(), magic) != 0)
        return {};
    size_t at = magic.size();
    // Captures the position by reference, so it tests against the place reached so far. It has to
    // be asked before each read, as the le_ functions get a bare pointer.
    auto need = [&](size_t n) { return at + n <= bytes.size(); };
    if (!need(4))
        return {};
    const uint32_t count = le_Get32(bytes.data() + at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (!need(2))
            return {};
        const size_t len = le_Get16(bytes.data() + at);
        at += 2;
        // Covers the path and the size field behind it in one check.
        if (!need(len + 4))
            return {};
        std::string path = bytes.substr(at, len);
        at += len;
        const size_t size = le_Get32(bytes.data() + at);
        at += 4;
        if (!need(size))
            return {};
        out[path] = bytes.substr(at, size);
        at += size;
    }
    // Bytes left over after the last entry count as malformed too.
    return at == bytes.size() ? out : std::map<std::string, std::string>{};
}

class KitWeb : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override
    {
        if (!fs::exists(kit))
            GTEST_SKIP() << "tarvelkit not built";
        WriteFile("engine/tarvel.js", "// engine\n");
        WriteFile("engine/tarvel.wasm", std::string("\0asm\1\0\0\0", 8));
        // The title has two placeholders because it lands in two contexts, HTML text and a script
        // string, which need different escaping.
        WriteFile("engine/index.html", "<title>@TITLE@</title><script>g={id:\"@ID@\",data:\"@DATA@\","
                                       "title:\"@TITLE_JS@\"}</script>\n");
        WriteFile("game/thetarvel.rc", "sound = yes\n");
        WriteFile("game/gamedata/a.plc", "# a place\n");
        WriteFile("game/sub/b.bin", std::string("\0\1\2\0", 4));
        // Lies next to the game directory, as a target for links that lead out of it.
        WriteFile("outside.txt", "not the game's\n");
    }
    std::string Kit(const std::string& args, int* status, std::string* err = nullptr)
    {
        std::string out;
        *status = Shell(kit + " web " + args, &out, err);
        return out;
    }
};

TEST_F(KitWeb, PublishesTheGamesOwnFilesAndNothingTheEngineWrote)
{
    // What a played and tinkered-with game folder holds besides its data.
    for (const char* f : {"tarvel.log", "save1.sav", "save1.nb", "save1.smb", "notebook.tmp", "sysmail.tmp",
                          "tarvel0001.bmp", ".tarvel-tmp-AbCdEf", ".git/config", ".hidden"})
        WriteFile(std::string("game/") + f, "x");
    // Link targets are relative to the link's own directory: this one stays in the game and is
    // published as a copy of a.plc, while the next two climb out of it.
    fs::create_symlink("gamedata/a.plc", "game/inside-link");
    fs::create_symlink("../outside.txt", "game/outside-link");
    fs::create_directory_symlink("..", "game/up");
    // Opening a pipe that has no writer blocks, so a tool that read it before checking its type
    // would hang here.
    ASSERT_EQ(::mkfifo("game/pipe", 0644), 0);

    // A name that only looks like a screenshot is the game's.
    WriteFile("game/tarvel01.bmp", "y");

    int status;
    std::string err;
    Kit("game site --engine engine", &status, &err);
    ASSERT_EQ(status, 0) << err;
    const std::map<std::string, std::string> want = {
        {"thetarvel.rc", "sound = yes\n"},
        {"gamedata/a.plc", "# a place\n"},
        {"sub/b.bin", std::string("\0\1\2\0", 4)},
        {"inside-link", "# a place\n"},
        {"tarvel01.bmp", "y"},
    };
    // Comparing whole maps makes any extra file a failure, which covers the logs, saves and hidden
    // files without naming them again.
    EXPECT_EQ(ReadData(ReadFile("site/game.data")), want);
    EXPECT_NE(err.find("'outside-link' leads out of the game"), std::string::npos) << err;
    EXPECT_NE(err.find("'up' leads out of the game"), std::string::npos) << err;
    EXPECT_NE(err.find("'pipe' is not a plain file"), std::string::npos) << err;
    EXPECT_EQ(ReadFile("site/tarvel.js"), ReadFile("engine/tarvel.js"));
    EXPECT_EQ(ReadFile("site/tarvel.wasm"), ReadFile("engine/tarvel.wasm"));
}

TEST_F(KitWeb, TheTitleCannotBreakThePage)
{
    int status;
    std::string err;
    Kit("game site --engine engine --id 'my game/1' --title '</script><b>\"Tom & Jerry\"'", &status, &err);
    ASSERT_EQ(status, 0) << err;
    const std::string page = ReadFile("site/index.html");
    EXPECT_EQ(page, "<title>&lt;/script&gt;&lt;b&gt;&quot;Tom &amp; Jerry&quot;</title><script>g={id:\"my_game_1\","
                    "data:\"game.data\",title:\"\\u003c/script\\u003e\\u003cb\\u003e\\u0022Tom \\u0026 "
                    "Jerry\\u0022\"}</script>\n");
    // Without options: the folder's name.
    Kit("game site2 --engine engine", &status, &err);
    ASSERT_EQ(status, 0) << err;
    EXPECT_NE(ReadFile("site2/index.html").find("<title>game</title>"), std::string::npos);
}

TEST_F(KitWeb, ZipHoldsTheSiteForAnyUnzip)
{
    if (Shell("command -v python3 >/dev/null") != 0)
        GTEST_SKIP() << "no python3 to read the archive with";
    int status;
    std::string err;
    Kit("game mysite --zip --engine engine", &status, &err);
    ASSERT_EQ(status, 0) << err;
    // With --zip the archive is the only result; no directory of that name stays behind.
    EXPECT_FALSE(fs::exists("mysite"));
    // Another zip reader checks every entry's CRC and unpacks it.
    ASSERT_EQ(Shell("python3 -m zipfile -t mysite.zip && python3 -m zipfile -e mysite.zip unpacked"), 0)
        << ReadFile("kit.err");
    // The same game published as a directory gives the files to compare the unpacked ones with.
    Kit("game site --engine engine", &status, &err);
    ASSERT_EQ(status, 0) << err;
    for (const char* f : {"index.html", "tarvel.js", "tarvel.wasm", "game.data"})
        EXPECT_EQ(ReadFile(std::string("unpacked/") + f), ReadFile(std::string("site/") + f)) << f;
}

TEST_F(KitWeb, RefusesWhatItCannotPublish)
{
    // Arguments of a call that must fail, and a part of the message that tells the reason, so that
    // a failure for some other reason does not pass.
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"game site --engine nowhere", "'nowhere' does not hold tarvel.js, tarvel.wasm and index.html"},
        {"engine site --engine engine", "is not a game directory (no thetarvel.rc)"},
        {"missing site --engine engine", "'missing' is not a directory"},
        {"game", "usage: tarvelkit web"},
        {"game site --bogus", "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        int status;
        std::string err;
        Kit(c.args, &status, &err);
        EXPECT_EQ(status, 1) << c.args;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.args << ": " << err;
        // The cases share one scratch directory, so a site written by one of them would also show
        // up in those after it.
        EXPECT_FALSE(fs::exists("site/index.html")) << c.args;
    }
}

}  // namespace
