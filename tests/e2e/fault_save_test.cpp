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

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "base/clock.h"
#include "base/log.h"
#include "base/safefile.h"
#include "data/savegame.h"
#include "engine/flow.h"
#include "engine/game.h"
#include "engine_process.h"
#include "fixture_game.h"
#include "save_demo.h"
#include "support/core_support.h"
#include "support/root_only.h"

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

// The same on a real file system that fills up (a small tmpfs, which only
// root can mount): whatever room is left, a save either goes through whole
// or keeps the previous one whole, and leaves no temporary file; a load
// either loads the save whole or leaves the running game and its work files
// as they were.
TEST(SaveFault, FullFileSystemSavesAndLoadsWholeOrNotAtAll)
{
    core_test::SmallFs fs(2 << 20);
    if (fs.path.empty())
        GTEST_SKIP() << "no small file system to fill: " << fs.why;
    fs.Enter();
    InitGLog("");
    MakeState(1, 100000);
    ASSERT_EQ(SaveGame("./slot", "first"), 1);
    const std::string sav = e2e::ReadText("slot.sav"), nb = e2e::ReadText("slot.nb"),
                      smb = e2e::ReadText("slot.smb");
    auto listing = [] {
        auto names = Listing();
        names.erase(std::remove(names.begin(), names.end(), ".filler"), names.end());
        return names;
    };
    auto putFirstSave = [&] {
        for (const char* f : {"slot.sav", "slot.nb", "slot.smb"})
            std::remove(f);
        core_test::WriteFile("slot.sav", sav);
        core_test::WriteFile("slot.nb", nb);
        core_test::WriteFile("slot.smb", smb);
    };
    int saved = 0, refused = 0;
    for (size_t leave = 0; leave <= 480 * 1024; leave += 16 * 1024) {
        SCOPED_TRACE("room left " + std::to_string(leave));
        fs.Unfill();
        MakeState(2, 110000);
        putFirstSave();
        const auto before = listing();
        fs.Fill(leave);
        core_test::LogCapture log;
        if (SaveGame("./slot", "second")) {
            ++saved;
            EXPECT_EQ(GenerationOfSave(e2e::ReadText("slot.sav")), 2);
            EXPECT_TRUE(e2e::ReadText("slot.nb") == e2e::ReadText(SAVE_NOTEBOOK));
            EXPECT_TRUE(e2e::ReadText("slot.smb") == e2e::ReadText(SAVE_SYSMAIL));
        } else {
            ++refused;
            EXPECT_TRUE(log.Has("the old save is kept")) << log.Text();
            EXPECT_TRUE(e2e::ReadText("slot.sav") == sav);
            EXPECT_TRUE(e2e::ReadText("slot.nb") == nb);
            EXPECT_TRUE(e2e::ReadText("slot.smb") == smb);
        }
        EXPECT_EQ(listing(), before) << "a temporary file was left behind";
    }
    EXPECT_GT(saved, 0);
    EXPECT_GT(refused, 0);

    // Loading the first save over small running work files.
    fs.Unfill();
    putFirstSave();
    int loaded = 0, kept = 0;
    for (size_t leave = 0; leave <= 160 * 1024; leave += 8 * 1024) {
        SCOPED_TRACE("room left " + std::to_string(leave));
        fs.Unfill();
        MakeState(3, 100);
        const std::string note = e2e::ReadText(SAVE_NOTEBOOK), mail = e2e::ReadText(SAVE_SYSMAIL);
        const auto before = listing();
        fs.Fill(leave);
        core_test::LogCapture log;
        if (LoadGame("./slot.sav")) {
            ++loaded;
            EXPECT_EQ(FlowData[7], int16_t(131 + 7));
            EXPECT_TRUE(e2e::ReadText(SAVE_NOTEBOOK) == nb);
            EXPECT_TRUE(e2e::ReadText(SAVE_SYSMAIL) == smb);
        } else {
            ++kept;
            EXPECT_TRUE(log.Has("not loaded")) << log.Text();
            EXPECT_EQ(FlowData[7], int16_t(3 * 131 + 7));
            EXPECT_TRUE(e2e::ReadText(SAVE_NOTEBOOK) == note);
            EXPECT_TRUE(e2e::ReadText(SAVE_SYSMAIL) == mail);
        }
        EXPECT_EQ(listing(), before) << "a temporary file was left behind";
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(kept, 0);
    InitGLog("tarvel.log");
}

// The generation of the running game's state after a load: flow variables,
// notebook and mail must all name the same one. -1 when they do not, or
// when one of them is torn.
int GenerationLoaded()
{
    const int g = uint16_t(FlowData[0]) | uint16_t(FlowData[1]) << 16;
    for (int i = 2; i < 65536; ++i)
        if (FlowData[i] != int16_t(g * 7 + i))
            return -1;
    auto fileGeneration = [](const std::string& text, const std::string& line) {
        if (text.empty() || text.size() % line.size() != 0)
            return -1;
        for (size_t at = 0; at < text.size(); at += line.size())
            if (text.compare(at, line.size(), line) != 0)
                return -1;
        return 0;
    };
    if (fileGeneration(e2e::ReadText(SAVE_NOTEBOOK), "[NBENTRY]generation " + std::to_string(g) + "\n") < 0 ||
        fileGeneration(e2e::ReadText(SAVE_SYSMAIL), "[MBENTRY] save|" + std::to_string(g) + "\n") < 0)
        return -1;
    return g;
}

// The game state of generation g in memory and in the two work files, every
// part of it telling its generation.
void MakeGeneration(int g)
{
    FlowData[0] = int16_t(uint16_t(g));
    FlowData[1] = int16_t(uint16_t(g >> 16));
    for (int i = 2; i < 65536; ++i)
        FlowData[i] = int16_t(g * 7 + i);
    std::snprintf(PreviousPlace, sizeof PreviousPlace, "gamedata/place%d.plc", g);
    std::string note, mail;
    for (int i = 0; i < 100; ++i) {
        note += "[NBENTRY]generation " + std::to_string(g) + "\n";
        mail += "[MBENTRY] save|" + std::to_string(g) + "\n";
    }
    core_test::WriteFile(SAVE_NOTEBOOK, note);
    core_test::WriteFile(SAVE_SYSMAIL, mail);
}

// Temporary files of saves in the current directory.
int Temporaries()
{
    int n = 0;
    for (const auto& name : Listing())
        n += name.rfind(".tarvel-", 0) == 0 ? 1 : 0;
    return n;
}

// A child that saves over and over is killed at a random moment, then the
// next start's recovery runs and the save is loaded: its flow variables,
// notebook and mail must be of one generation, and no temporary file may
// survive the recovery. Every other round the renames are slowed down, so
// that many kills land between them. TARVEL_KILL_ROUNDS sets the number of
// kills (1000 by default).
TEST(SaveFault, KillAtAnyMomentLoadsOneWholeGeneration)
{
    int rounds = 1000;
    if (const char* v = std::getenv("TARVEL_KILL_ROUNDS"))
        rounds = std::max(1, std::atoi(v));
    core_test::ScratchDir scratch;
    InitGLog("kill.log");
    MakeGeneration(1);
    ASSERT_EQ(SaveGame("./slot", "first"), 1);
    // Kills spread over about three saves' time.
    const uint64_t t0 = clock_Millis();
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(SaveGame("./slot", "timing"), 1);
    const unsigned span = unsigned(std::max<uint64_t>(2, (clock_Millis() - t0) * 3 / 5)) * 1000;

    std::mt19937 rng(20261224);
    // Temporary files: made by the killed saves, and left after the next
    // start (counted every round).
    int mixed = 0, mixedSlow = 0, tempsBefore = 0, tempsAfter = 0, tempsAtStart = 0, newer = 0, last = 1;
    for (int round = 0; round < rounds; ++round) {
        const bool slow = round % 2 == 1;
        const int first = (round + 1) * 1000;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!std::freopen("/dev/null", "w", stdout))
                _exit(1);
            if (slow)
                safe_mGroupHook = [](int) { usleep(2000); };
            for (int g = first;; ++g) {
                MakeGeneration(g);
                SaveGame("./slot", "again");
            }
        }
        usleep(useconds_t(rng() % span));
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);

        const int left = Temporaries();
        tempsBefore += left - tempsAtStart;
        game_RecoverFiles(nullptr, nullptr);  // what the next start does
        tempsAtStart = Temporaries();
        tempsAfter += tempsAtStart;
        std::memset(FlowData, 0, sizeof FlowData);
        ASSERT_EQ(LoadGame("./slot.sav"), 1) << "round " << round;
        const int g = GenerationLoaded();
        if (g < 0) {
            ++mixed;
            mixedSlow += slow ? 1 : 0;
        }
        else if (g != last)
            ++newer;
        if (g >= 0)
            last = g;
    }
    std::printf("kill during save: %d kills, %d loaded a newer save, %d mixed generations (%d with slowed "
                "renames), %d temporary files left by the kills, %d after the next start\n",
                rounds, newer, mixed, mixedSlow, tempsBefore, tempsAfter);
    EXPECT_EQ(mixed, 0) << "saves that load with parts of two generations";
    EXPECT_EQ(tempsAfter, 0) << "temporary files the next start did not remove";
    // The kills hit all phases: some saves completed in between.
    EXPECT_GT(newer, 0);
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
