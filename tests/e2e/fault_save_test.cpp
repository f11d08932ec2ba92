// Saving when the disk fills up or the process is killed half-way: the
// previous save stays whole and loadable, and a failed save says why.
//
// A full disk is a file-size limit (RLIMIT_FSIZE with SIGXFSZ ignored makes
// every write past it fail with EFBIG, as ENOSPC would), so no mount is
// needed. The kill is SIGKILL at random moments of a child that saves over
// and over.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "data/savegame.h"
#include "engine/flow.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine_process.h"
#include "fixture_game.h"
#include "save_demo.h"
#include "support/core_support.h"

namespace {

namespace fs = std::filesystem;

// Generation g of the game state: every flow variable and both work files
// tell which generation they belong to.
void MakeState(int g, size_t notebookBytes)
{
    for (int i = 0; i < 65536; ++i)
        FlowData[i] = int16_t(g * 131 + i);
    std::snprintf(PreviousPlace, sizeof PreviousPlace, "gamedata/place%d.plc", g);
    std::string note;
    while (note.size() < notebookBytes)
        note += "[NBENTRY] generation " + std::to_string(g) + "\n";
    core_test::WriteFile(SAVE_NOTEBOOK, note);
    core_test::WriteFile(SAVE_SYSMAIL, "[MBENTRY] generation " + std::to_string(g) + "\n");
}

// The generation a saved flow-variable block belongs to, -1 when its words
// do not all belong to one (a torn file).
int GenerationOfSave(const std::string& bytes)
{
    if (bytes.size() != size_t(SAVE_SIZE) || bytes.compare(0, 4, "ZSAV") != 0)
        return -1;
    auto word = [&](int i) {
        return int16_t(uint16_t(uint8_t(bytes[SAVE_HEADER + 2 * i]) | uint8_t(bytes[SAVE_HEADER + 2 * i + 1]) << 8));
    };
    const int g = (uint16_t(word(0))) / 131;
    for (int i = 0; i < 65536; ++i)
        if (word(i) != int16_t(g * 131 + i))
            return -1;
    return g;
}

using e2e::FileSizeLimit;

std::vector<std::string> Listing()
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("."))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveFault, DiskFullKeepsThePreviousSaveWholeAndLoadable)
{
    core_test::ScratchDir scratch;
    // The notebook is larger than the ".sav", so one limit can stop the
    // first file, another only the companion after it.
    MakeState(1, 150000);
    ASSERT_EQ(SaveGame("slot", "first"), 1);
    const std::string sav = e2e::ReadText("slot.sav"), nb = e2e::ReadText("slot.nb"),
                      smb = e2e::ReadText("slot.smb");
    ASSERT_EQ(GenerationOfSave(sav), 1);
    MakeState(2, 200000);
    const auto before = Listing();

    for (rlim_t limit : {rlim_t(0), rlim_t(4096), rlim_t(100000), rlim_t(160000)}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        core_test::LogCapture log;
        int saved;
        {
            FileSizeLimit full(limit);
            saved = SaveGame("slot", "second");
        }
        EXPECT_EQ(saved, 0);
        EXPECT_TRUE(log.Has("the old save is kept")) << "no reason given";
        EXPECT_EQ(e2e::ReadText("slot.sav"), sav);
        EXPECT_EQ(e2e::ReadText("slot.nb"), nb);
        EXPECT_EQ(e2e::ReadText("slot.smb"), smb);
        EXPECT_EQ(Listing(), before) << "a temporary file was left behind";
    }

    // The previous save loads as it was.
    std::memset(FlowData, 0, sizeof FlowData);
    ASSERT_EQ(LoadGame("slot.sav"), 1);
    EXPECT_EQ(FlowData[0], int16_t(131));
    EXPECT_EQ(FlowData[65535], int16_t(131 + 65535));
    EXPECT_EQ(e2e::ReadText(SAVE_NOTEBOOK), nb);

    // With room again the next save goes through.
    MakeState(3, 1000);
    EXPECT_EQ(SaveGame("slot", "third"), 1);
    EXPECT_EQ(GenerationOfSave(e2e::ReadText("slot.sav")), 3);
}

TEST(SaveFault, KillInTheMiddleOfASaveLeavesAWholeSave)
{
    core_test::ScratchDir scratch;
    MakeState(1, 100000);
    ASSERT_EQ(SaveGame("slot", "first"), 1);
    std::mt19937 rng(20261222);
    int generationsSeen[2] = {0, 0};
    for (int round = 0; round < 40; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            InitGLog("/dev/null");
            for (int g = 2;; g = g == 2 ? 3 : 2) {
                MakeState(g, 100000);
                SaveGame("slot", "again");
            }
        }
        usleep(useconds_t(rng() % 20000));
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);

        const int g = GenerationOfSave(e2e::ReadText("slot.sav"));
        ASSERT_GE(g, 1) << "round " << round << ": the .sav is torn or missing";
        const std::string nb = e2e::ReadText("slot.nb");
        ASSERT_NE(nb.find("[NBENTRY] generation"), std::string::npos) << "round " << round;
        // The notebook copy is one whole generation's file.
        const std::string firstLine = nb.substr(0, nb.find('\n') + 1);
        std::string whole;
        while (whole.size() < 100000)
            whole += firstLine;
        EXPECT_EQ(nb, whole) << "round " << round << ": the .nb is torn";
        if (g >= 2)
            ++generationsSeen[g - 2];
    }
    // The saved game loads.
    EXPECT_EQ(LoadGame("slot.sav"), 1);
    // Temporary files of killed saves never look like saved games.
    for (const auto& name : Listing())
        EXPECT_TRUE(name.rfind("slot.", 0) == 0 || name == SAVE_NOTEBOOK || name == SAVE_SYSMAIL ||
                    name.find(".sav") == std::string::npos)
            << name;
    std::printf("kill during save: generations 2/3 found %d/%d times in 40 rounds\n", generationsSeen[0],
                generationsSeen[1]);
}

// Through the PDA with the real engine: a save on a full disk is refused
// with the reason in the log, the game goes on, and the next run loads the
// previous save.
TEST(SaveFault, FullDiskThroughTheSaveScreen)
{
    if (!e2e::HaveBinary() || !save_e2e::HaveDemo())
        GTEST_SKIP() << "needs tarvel and the built demo";
    core_test::ScratchDir scratch;
    const std::string game = scratch.path + "/game";
    save_e2e::CopyDemo(game);
    auto saveAs = [](const char* description) {
        return std::string(save_e2e::kGameControlButton) +
               "click left 313 120\nwait 500\n"
               "click left 300 322\ntype slot1\nclick left 500 200\n"
               "click left 300 342\ntype " + description + "\nclick left 500 200\n"
               "click left 430 208\nwait 500\n";
    };
    // First run: save on the ramp.
    std::string first = std::string(save_e2e::kStart) + save_e2e::kOpenPdaOnRamp + saveAs("On the ramp") +
                        "expect log GIO! Game saved to ./slot1.sav\nquit\n";
    e2e::Run r = e2e::RunReplay(game, first);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    const std::string saved = e2e::ReadText(game + "/slot1.sav");
    ASSERT_EQ(saved.size(), size_t(SAVE_SIZE));

    // Second run with a full disk: walk to the tower, try to save over it.
    core_test::WriteFile(scratch.path + "/second.rpl",
                         std::string(save_e2e::kStart) +
                             "click left 115 440\nwait 1500\n"
                             "expect place gamedata/scenes/spaceport/control/control.plc\n"
                             "click left 605 448\nwait 1500\n" + saveAs("In the tower") +
                             "expect log the old save is kept\n"
                             "quit\n");
    e2e::Child c = e2e::Spawn(game, {"--replay", scratch.path + "/second.rpl"}, "dummy", [] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{};
        getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = 64 * 1024;  // the log fits, a saved game does not
        setrlimit(RLIMIT_FSIZE, &r);
    });
    int status = e2e::WaitExit(c.pid, 120000);
    std::string log = e2e::ReadText(game + "/tarvel.log");
    EXPECT_EQ(status, 0) << e2e::ReadText(c.out) << log;
    EXPECT_NE(log.find("GIO! SaveGame(): Cannot write ./slot1.sav; the old save is kept."), std::string::npos) << log;
    EXPECT_EQ(log.find("GIO! Game saved"), std::string::npos);
    EXPECT_EQ(e2e::ReadText(game + "/slot1.sav"), saved);

    // Third run: the save from the ramp loads.
    r = e2e::RunReplay(game,
                       "wait 1500\n"
                       "click left 320 310\nwait 1000\n"
                       "click left 200 90\nwait 300\n"
                       "click left 430 208\nwait 1500\n"
                       "expect log GIO! Game loaded from ./slot1.sav\n"
                       "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n"
                       "quit\n");
    EXPECT_EQ(r.status, 0) << r.err << r.log;
}

} // namespace
