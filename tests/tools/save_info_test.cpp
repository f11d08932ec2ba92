// tarvelkit save info on a game saved by the engine, and on a cut and a
// foreign file, which get the engine's own refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "data/savegame.h"
#include "engine/flow.h"
#include "engine/game.h"
#include "base/log.h"
#include "kit_shell.h"
#include "support/core_support.h"

namespace fs = std::filesystem;

namespace {

using kit_test::Shell;

// Saves a game with the engine's SaveGame in this process and has the tarvelkit program describe
// it, so the two meet only in the files on disk. The same save is then used again without its
// companions, cut short, and with a different start. The later steps rely on before.sav from the
// first.
const std::string kit = TARVEL_BINARY_DIR "/tarvelkit";

TEST(KitSave, InfoShowsHeaderCompanionsAndVariables)
{
    if (!fs::exists(kit))
        GTEST_SKIP() << "tarvelkit not built";
    core_test::ScratchDir dir;
    InitGLog("save_test.log");
    core_test::WriteFile("notebook.tmp", "[NBENTRY] Goal\nFind the keycard\n[NBENTRY] Bar\nAsk him\n");
    core_test::WriteFile("sysmail.tmp", "[MBENTRY] Port|Welcome\nHello\n");
    // From all zeros, the three variables set next are the only ones the report may list.
    std::memset(FlowData, 0, sizeof FlowData);
    FlowData[100] = 3;
    FlowData[120] = -2;
    FlowData[FLOW_GAMETIME] = 1234;
    std::snprintf(PreviousPlace, sizeof PreviousPlace, "%s", "gamedata/scenes/spaceport/bar/bar.plc");
    // The name is given without an ending; before.sav, before.nb and before.smb result. The last
    // two take their content from notebook.tmp and sysmail.tmp, which must therefore exist by now.
    ASSERT_EQ(SaveGame("./before", "Before the bar"), 1);
    std::memset(FlowData, 0, sizeof FlowData);

    std::string out, err;
    ASSERT_EQ(Shell(kit + " save info before.sav", &out, &err), 0) << err;
    // The time of saving is the wall clock's: everything but its value is fixed.
    const size_t at = out.find("  saved:          ");
    ASSERT_NE(at, std::string::npos) << out;
    // Removes the line together with its line end, so the comparison below can be exact.
    out.erase(at, out.find('\n', at) - at + 1);
    // The sizes follow from the texts above: 15 + 17 + 14 + 8 = 54 bytes of notes and 23 + 6 = 29
    // of mail.
    EXPECT_EQ(out, "before.sav: a saved game\n"
                   "  description:    \"Before the bar\"\n"
                   "  place:          gamedata/scenes/spaceport/bar/bar.plc\n"
                   "  previous place: gamedata/scenes/spaceport/bar/bar.plc (loading sets both to the saved place)\n"
                   "  notebook:       before.nb: 54 bytes, 2 notes\n"
                   "  mailbox:        before.smb: 29 bytes, 1 mail\n"
                   "  flow variables: 3 not zero:\n"
                   "    100 = 3\n"
                   "    120 = -2\n"
                   "    65520 (game time) = 1234\n");

    // Without companions the notebook and mailbox start empty.
    fs::remove("before.nb");
    fs::remove("before.smb");
    ASSERT_EQ(Shell(kit + " save info before.sav", &out, &err), 0) << err;
    EXPECT_NE(out.find("  notebook:       before.nb: missing (the notebook starts empty)\n"), std::string::npos);

    const std::string whole = core_test::ReadFile("before.sav");
    core_test::WriteFile("cut.sav", whole.substr(0, 1000));
    EXPECT_EQ(Shell(kit + " save info cut.sav", &out, &err), 1);
    EXPECT_EQ(err, "tarvelkit save: GIO! LoadGame(): cut.sav is truncated (1000 of 131400 bytes); not loaded.\n");
    // Only the first four bytes differ and the length stays whole, so the refusal comes from the
    // signature and not from the size check.
    core_test::WriteFile("other.sav", "RIFF" + whole.substr(4));
    EXPECT_EQ(Shell(kit + " save info other.sav", &out, &err), 1);
    EXPECT_EQ(err, "tarvelkit save: GIO! LoadGame(): other.sav is not a saved game.\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(Shell(kit + " save info none.sav", &out, &err), 1);
    EXPECT_EQ(err, "tarvelkit save: GIO! LoadGame(): Cannot open none.sav\n");
    EXPECT_EQ(Shell(kit + " save list x.sav", &out, &err), 1);
    EXPECT_NE(err.find("usage: tarvelkit save info FILE.sav"), std::string::npos);
}

} // namespace
