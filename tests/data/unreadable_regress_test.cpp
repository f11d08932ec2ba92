// Game files that open but cannot be read (a directory in the file's place)
// are failures with a log line, not empty files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/config.h"
#include "data/pack.h"
#include "support/core_support.h"

namespace {

TEST(UnreadableRegress, DirectoryInPlaceOfAGameFileDoesNotOpen)
{
    core_test::ScratchDir scratch;
    core_test::LogCapture log;
    std::filesystem::create_directories("gamedata/items.dat/x");
    PackFileFlushCache();
    EXPECT_EQ(PackFileOpen("gamedata.idx", "gamedata/items.dat"), nullptr);
    EXPECT_TRUE(log.Has("PKG! 'gamedata/items.dat' is not a plain file."));
    // A plain file beside it still opens.
    core_test::WriteFile("gamedata/plain.txt", "x\n");
    PackFile* pf = PackFileOpen("gamedata.idx", "gamedata/plain.txt");
    ASSERT_NE(pf, nullptr);
    PackFileClose(pf);
}

TEST(UnreadableRegress, DirectoryInPlaceOfTheConfigurationFails)
{
    core_test::ScratchDir scratch;
    core_test::LogCapture log;
    std::filesystem::create_directories("thetarvel.rc/x");
    ConfigDefaults();
    EXPECT_EQ(LoadConfig(), 0);
    EXPECT_TRUE(log.Has("CFG! Laoding config file failed. ( thetarvel.rc )"));
}

} // namespace
