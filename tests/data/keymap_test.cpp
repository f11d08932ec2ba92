/*
 * Checks the key map from the single line up to the file. input_ParseKeyMapLine turns one line
 * into a key number and three codes, input_KeyStringCode resolves the names that may follow an
 * "@", and ReadKeyMap applies such lines to keyboard_mKeymap. KeymapFile chooses the source: when
 * it is empty the default file is read, otherwise the named one alone. The fixture empties it
 * after each file test, so that a name does not reach the next one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "data/config.h"
#include "data/keymap.h"
#include "keymap_fixture.h"
#include "gui/mouse.h"
#include "support/core_support.h"

using namespace core_test;

namespace {

struct KeyLineCase {
    const char* line;
    int stored;  // 1 when the line maps a key
    int key, plain, shift, ctrlAlt;
    const char* log;  // part of a log line, or null
};

TEST(KeyMapLine, Table)
{
    // A "#" starts a comment wherever a field could begin, so "30 a A #" leaves the third code 0.
    // A known name takes the whole line: "1 @ESCAPE x y" gives 27, 0, 0. Numbers after "@" work in
    // all three fields, as in "5 @65 @66 @200".
    const KeyLineCase cases[] = {
        {"30 a A #", 1, 30, 'a', 'A', 0, nullptr},
        {"30 a A b\n", 1, 30, 'a', 'A', 'b', nullptr},
        {"  \t2 1 !", 1, 2, '1', '!', 0, nullptr},
        {"# 30 a A", 0, 0, 0, 0, 0, nullptr},
        {"   # indented comment", 0, 0, 0, 0, 0, nullptr},
        {"", 0, 0, 0, 0, 0, nullptr},
        {"  \r\n", 0, 0, 0, 0, 0, nullptr},
        {"1 @ESCAPE", 1, 1, 27, 0, 0, nullptr},
        {"1 @ESCAPE x y", 1, 1, 27, 0, 0, nullptr},
        {"28 @ENTER", 1, 28, 13, 0, 0, nullptr},
        {"1 @Escape", 0, 0, 0, 0, 0, "Unknown KeyString. Ignoring line 7."},
        {"5 @65 @66 @200", 1, 5, 65, 66, 200, nullptr},
        {"5 a @B", 1, 5, 'a', '@', 0, nullptr},     // names only in the first field
        {"5 @a", 1, 5, '@', 0, 0, nullptr},         // "@" then a lower-case letter: literal
        {"5 @", 1, 5, '@', 0, 0, nullptr},
        {"5 a", 1, 5, 'a', 0, 0, nullptr},          // missing fields are 0
        {"5 # a b", 1, 5, 0, 0, 0, nullptr},
        {"5 a # b", 1, 5, 'a', 0, 0, nullptr},
        {"128 a A", 0, 0, 0, 0, 0, "key number 128 is not in 0..127"},
        {"-1 a A", 0, 0, 0, 0, 0, "no key number"},
        {"x a A", 0, 0, 0, 0, 0, "no key number"},
        {"127 z Z", 1, 127, 'z', 'Z', 0, nullptr},
        {"0 a", 1, 0, 'a', 0, 0, nullptr},
    };
    for (const KeyLineCase& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        // No row expects -1, so a code the parser left unwritten shows up; missing fields must
        // really be set to 0.
        int key = -1, f[3] = {-1, -1, -1};
        int r = input_ParseKeyMapLine(c.line, 7, &key, f);
        EXPECT_EQ(r, c.stored);
        if (c.stored != 0) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(f[0], c.plain);
            EXPECT_EQ(f[1], c.shift);
            EXPECT_EQ(f[2], c.ctrlAlt);
        }
        if (c.log) {
            EXPECT_TRUE(log.Has(c.log));
        }
    }
}

TEST(KeyStrings, TableEndsAndNamesAreCaseSensitive)
{
    EXPECT_EQ(input_KeyStringCode("ESCAPE"), 27);
    EXPECT_EQ(input_KeyStringCode("F12"), 26);
    EXPECT_EQ(input_KeyStringCode("DELETE"), 14);
    EXPECT_EQ(input_KeyStringCode("escape"), -1);
    EXPECT_EQ(input_KeyStringCode(""), -1);
    int n = 0;
    // The table ends at an entry whose name begins with a zero byte; that entry is not part of the
    // 22.
    while (KeyStrings[n].name[0])
        ++n;
    EXPECT_EQ(n, 22);
}

using keymap_test::KeyMapFile;

TEST_F(KeyMapFile, DefaultFileIsReadWhenNoneIsConfigured)
{
    WriteFile("keymap.default", "# map\n30 a A\n\n1 @ESCAPE\n999 q Q\n");
    KeymapFile[0] = '\0';
    LogCapture log;
    ASSERT_EQ(ReadKeyMap(), 1);
    EXPECT_EQ(keyboard_mKeymap[30].plain, 'a');
    EXPECT_EQ(keyboard_mKeymap[30].shift, 'A');
    EXPECT_EQ(keyboard_mKeymap[1].plain, 27);
    EXPECT_TRUE(log.Has("INP! Keymap: Reading file 'keymap.default'"));
    EXPECT_TRUE(log.Has("line 5"));
}

TEST_F(KeyMapFile, NamedFileMissingDoesNotFallBack)
{
    WriteFile("keymap.default", "30 a A\n");
    std::strcpy(KeymapFile, "keymap.de");
    LogCapture log;
    EXPECT_EQ(ReadKeyMap(), 0);
    EXPECT_TRUE(log.Has("INP! Cannot open specified keymap 'keymap.de'."));
    // The default file would have made this 'a'. The 0 also asks that no mapping from an earlier
    // read is left.
    EXPECT_EQ(keyboard_mKeymap[30].plain, 0);
}

TEST_F(KeyMapFile, NoDefaultFile)
{
    LogCapture log;
    EXPECT_EQ(ReadKeyMap(), 0);
    EXPECT_TRUE(log.Has("INP! Cannot open default keymap 'keymap.default'."));
}

} // namespace
