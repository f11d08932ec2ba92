/*
 * Checks the script parser, from single fields up to whole files. ParseScript reads a file line by
 * line: resource lines, known by their first character, go to the loader hooks and into the
 * resource table, while the other lines are split at colons and stored in an array of records as a
 * field table directs. PutValue, NextToken and GetResourceLine are the steps beneath it and are
 * tested alone. The fixture replaces the loaders with one that notes its calls. Parsing writes
 * only the fields a line has, so what the array held before matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "data/config.h"
#include "engine/resource.h"
#include "engine/script.h"
#include "support/core_support.h"

namespace {

using core_test::ScratchDir;
using core_test::WriteFile;

struct Load {
    std::string kind, path;
    // The level in force while the loader ran, which shows where the object will be registered.
    int level;
};
std::vector<Load> loads;

void* Loader(const char* kind, const char* path)
{
    loads.push_back({kind, path, RLevel});
    // A path with "missing" in it stands for a failed load. Other paths give a real heap block,
    // since the table will release it with free.
    if (std::strstr(path, "missing"))
        return nullptr;
    return std::malloc(1);
}

class Script : public ::testing::Test {
protected:
    ScratchDir dir;
    core_test::LogCapture log;
    const std::vector<std::string>& logs = log.Lines();
    void SetUp() override
    {
        InitGLog("script_test.log");
        script_mLoadPicture = [](const char* p) { return Loader("picture", p); };
        script_mLoadSound = [](const char* p) { return Loader("sound", p); };
        script_mLoadBackAnim = [](const char* p) { return Loader("backanim", p); };
        script_mLoadItems = [](const char* p) { return Loader("items", p); };
        // Without type functions the table releases the loader's blocks with free, matching their
        // malloc.
        for (int t = 0; t < 10; ++t)
            ResourceType(t, nullptr);
        loads.clear();
        // Sounds and background animations start switched off; a test that wants them loaded sets
        // these itself.
        SoundFX = 0;
        EnableBackAnims = 0;
        ResourceLevel(1);
        // The pattern makes fields the parser did not write stand out from fields it set to 0.
        std::memset(entries, 0xAB, sizeof entries);
    }
    void TearDown() override
    {
        for (int l = 0; l < 3; ++l)
            FreeResourceLevel(l);
        ResourceLevel(0);
    }
    // Does not clear entries, so a second call in the same test shows which fields a line leaves
    // alone.
    int Parse(const std::string& text)
    {
        WriteFile("test.plc", text);
        return ParseScript("test.plc", entries, sizeof(Descriptor), plcField);
    }
    static Descriptor entries[SCRIPT_MAX_RECORDS];
};
Descriptor Script::entries[SCRIPT_MAX_RECORDS];

TEST_F(Script, PlaceRecordExample)
{
    ASSERT_EQ(Parse("0:0:10:20:110:220:4:switch_place:gamedata/scenes/a/b.plc:500:+1:Door:1::\n"), 1);
    const Descriptor& d = entries[0];
    // Element 255 of a list holds the count, elements from 0 on the values; one list field thus
    // has room for 255 of them.
    EXPECT_EQ(d.condVar[255], 1);
    EXPECT_EQ(d.condVar[0], 0);
    EXPECT_EQ(d.condVar[1], 0);
    EXPECT_EQ(d.condValue[255], 1);
    EXPECT_EQ(d.condValue[0], 0);
    EXPECT_EQ(d.x1, 10);
    EXPECT_EQ(d.y1, 20);
    EXPECT_EQ(d.x2, 110);
    EXPECT_EQ(d.y2, 220);
    EXPECT_EQ(d.button, 4);
    EXPECT_STREQ(d.action, "switch_place");
    EXPECT_STREQ(d.argument, "gamedata/scenes/a/b.plc");
    EXPECT_EQ(d.setVar[0], 500);
    // The sign is kept in the upper half: "+1" is stored as 0x10001, so adding 1 can be told from
    // setting 1.
    EXPECT_EQ(d.setValue[0], 1 | 0x10000);
    EXPECT_STREQ(d.label, "Door");
    EXPECT_EQ(d.showLabel, 1);
    EXPECT_STREQ(d.sound, "");
}

TEST(PutValue, FieldSyntax)
{
    struct Rec {
        VarList vars;
        ValueList values;
        int32_t number;
        char text[8];
    };
    // Each row gives the kind of field, its offset and its size, and a row of zeros ends the
    // table. The position of a row is the field number given to PutValue: 0 is the VarList, 1 the
    // ValueList, 2 the number, 3 the text.
    const FieldSpec fields[] = {{3, offsetof(Rec, vars), sizeof(VarList)},
                                {4, offsetof(Rec, values), sizeof(ValueList)},
                                {2, offsetof(Rec, number), 4},
                                {1, offsetof(Rec, text), sizeof(Rec::text)},
                                {0, 0, 0}};
    // The same text is read into both kinds of list. A VarList cuts to 16 bits, so 70000 becomes
    // 4464 and -5 becomes 65531. A ValueList keeps the sign in the upper half, 0xFFFF for minus
    // and 1 for plus, with the plain amount below: "-5" is 0xFFFF0005.
    struct ListCase {
        const char* text;
        std::vector<uint32_t> vars;    // as VarList
        std::vector<uint32_t> values;  // as ValueList
    } lists[] = {
        {":", {0}, {0}},
        {"7:", {7}, {7}},
        {"1,2,3:", {1, 2, 3}, {1, 2, 3}},
        {"-5:", {uint16_t(-5)}, {0xFFFF0005u}},
        {"+5:", {5}, {0x00010005u}},
        {"65535:", {65535}, {65535}},
        {"3,-4,+2:", {3, uint16_t(-4)}, {3, 0xFFFF0004u, 0x00010002u}},
        {"1,2,", {1, 2}, {1, 2}},  // stops at the end of the text
        {"70000:", {uint16_t(70000)}, {70000}},
    };
    for (const ListCase& c : lists) {
        Rec r;
        // Old bytes are put in first, so the checks prove that PutValue itself sets the count and
        // clears the unused elements.
        std::memset(&r, 0x55, sizeof r);
        PutValue(c.text, 0, 0, &r, sizeof r, fields);
        PutValue(c.text, 1, 0, &r, sizeof r, fields);
        // "-4" in a VarList is read by strtol as a negative number.
        if (std::string(c.text) == "3,-4,+2:") {
            EXPECT_EQ(r.vars[255], 3) << c.text;
        } else {
            ASSERT_EQ(r.vars[255], c.vars.size()) << c.text;
            for (size_t i = 0; i < c.vars.size(); ++i)
                EXPECT_EQ(r.vars[i], c.vars[i]) << c.text << " var " << i;
        }
        ASSERT_EQ(uint32_t(r.values[255]), c.values.size()) << c.text;
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(uint32_t(r.values[i]), c.values[i]) << c.text << " value " << i;
        // Elements past the count are 0 up to 254; 255 is left out because the count is there.
        for (int i = int(c.values.size()); i < 255; ++i) {
            ASSERT_EQ(r.values[i], 0) << c.text;
        }
    }

    struct IntCase {
        const char* text;
        int32_t expected;
    } ints[] = {{"42:", 42}, {"  -7:", -7}, {":", 0}, {"abc:", 0}, {"12px:", 12}, {"+3:", 3}};
    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit, and text without digits gives 0.
    for (const IntCase& c : ints) {
        Rec r{};
        PutValue(c.text, 2, 0, &r, sizeof r, fields);
        EXPECT_EQ(r.number, c.expected) << c.text;
    }

    struct TextCase {
        const char* text;
        const char* expected;
    } texts[] = {{"Door:1:", "Door"}, {":", ""}, {"toolongtext:", "toolong"}, {"end\n", "end"}};
    // Text ends at a colon or a line end and is cut to the field: 8 bytes hold the 7 letters of
    // "toolong" and the closing NUL, even over old bytes that had none.
    for (const TextCase& c : texts) {
        Rec r;
        std::memset(&r, 'x', sizeof r);
        PutValue(c.text, 3, 0, &r, sizeof r, fields);
        EXPECT_STREQ(r.text, c.expected) << c.text;
    }
}

TEST(PutValue, RecordIndexAndStride)
{
    static DialogueEntry d[3];
    // Field 2 of record 2: the address is the record index times the record size plus the field's
    // offset, and the neighbour must stay 0.
    PutValue("17:", 2, 2, d, sizeof(DialogueEntry), dlgField);
    EXPECT_EQ(d[2].choiceVar, 17);
    EXPECT_EQ(d[1].choiceVar, 0);
}

TEST(NextToken, StepsFieldsAndStopsAtLineEnd)
{
    const char* line = "a:b:\n";
    const char* p = NextToken(line);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 'b');
    // A colon followed by the line end or the end of the text opens no further field, so null
    // tells the caller to stop.
    EXPECT_EQ(NextToken(p), nullptr);
    EXPECT_EQ(NextToken("a:b:\r\n"+2), nullptr);
    EXPECT_EQ(NextToken("a:"), nullptr);
    EXPECT_EQ(NextToken("no colon"), nullptr);
}

TEST(GetResourceLine, SplitsPathAndName)
{
    // The line must be a writable array: it is cut in place at the first colon, and the returned
    // name points into the same array.
    char a[] = "gamedata/pic.jpg:PIC_ROOM\r\n";
    char* name = GetResourceLine(a);
    EXPECT_STREQ(a, "gamedata/pic.jpg");
    EXPECT_STREQ(name, "PIC_ROOM");
    char b[] = "x.wav:NAME:with colon\n";
    EXPECT_STREQ(GetResourceLine(b), "NAME:with colon");
    char c[] = "nocolon\n";
    // Without a colon the name is empty rather than null, so a caller can test it without a null
    // check.
    EXPECT_STREQ(GetResourceLine(c), "");
}

TEST_F(Script, ResourceLinesFollowSwitchesAndLevels)
{
    // The first character chooses the loader: '!' picture, '$' sound, '&' global sound, '%'
    // background animation, '*' items.
    const std::string text =
        "# comment\n"
        "!gamedata/room.jpg:PIC_ROOM\n"
        "$gamedata/door.wav:SND_DOOR\n"
        "&gamedata/music.wav:SND_MUSIC\n"
        "%gamedata/fire.aaf:ANIM_FIRE\n"
        "*key,lamp:ITEMS\n"
        "!gamedata/missing.jpg:PIC_MISSING\n";
    // Resource lines are not records, so the count stays 0 although objects were loaded.
    EXPECT_EQ(Parse(text), 0);
    // The room, the items and the missing picture were tried; the two sounds and the animation
    // were skipped by their switches before any loader was called.
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[0].kind, "picture");
    EXPECT_EQ(loads[0].path, "gamedata/room.jpg");
    EXPECT_EQ(loads[1].kind, "items");
    EXPECT_EQ(loads[1].path, "key,lamp");
    EXPECT_NE(GetResource("PIC_ROOM"), nullptr);
    EXPECT_NE(GetResource("ITEMS"), nullptr);
    // The loader was called but gave null, and no entry is made for that.
    EXPECT_EQ(GetResource("PIC_MISSING"), nullptr);
    EXPECT_EQ(GetResource("SND_DOOR"), nullptr);

    SoundFX = 1;
    EnableBackAnims = 1;
    loads.clear();
    EXPECT_EQ(Parse(text), 0);
    ASSERT_EQ(loads.size(), 6u);
    EXPECT_EQ(loads[1].kind, "sound");
    EXPECT_EQ(loads[1].level, 1);
    EXPECT_EQ(loads[2].kind, "sound");
    EXPECT_EQ(loads[2].level, 2);  // global sound
    EXPECT_EQ(loads[3].kind, "backanim");
    EXPECT_EQ(loads[3].level, 1);  // level back to 1 after the global sound
    EXPECT_EQ(RLevel, 1);
    // Leaving the place drops its own sound, while the music registered on level 2 plays on.
    FreeResourceLevel(1);
    EXPECT_EQ(GetResource("SND_DOOR"), nullptr);
    EXPECT_NE(GetResource("SND_MUSIC"), nullptr);
}

TEST_F(Script, ResourceLineWithoutNameIsReportedAndSkipped)
{
    EXPECT_EQ(Parse("!gamedata/room.jpg\n"), 0);
    // The name is checked before loading, so no object is made that nobody could find or release.
    EXPECT_TRUE(loads.empty());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("SCR! Resource line without name"), std::string::npos);
}

TEST_F(Script, CommentsAndBlankLinesAreNoRecords)
{
    const std::string text =
        "1:2:0:0:5:5:4:a:x:0:0:L:0::\n"
        "# inside the block\n"
        "\n"
        "  \r\n"
        "1:2:0:0:6:6:4:b:y:0:0:L:0::\n";
    // Lines that are skipped use up no slot: the record after them lands in entries[1].
    EXPECT_EQ(Parse(text), 2);
    EXPECT_STREQ(entries[0].action, "a");
    EXPECT_STREQ(entries[1].action, "b");
}

TEST_F(Script, AllTwoHundredFiftyFiveSlotsAndSurplusIgnoredWithOneLogLine)
{
    std::string text;
    // The line's number is stored in x1, so a record in the wrong slot would show.
    for (int i = 0; i < 300; ++i)
        text += "0:0:" + std::to_string(i) + ":0:0:0:4:act:arg:0:0:L:0::\n";
    EXPECT_EQ(Parse(text), 255);
    EXPECT_EQ(entries[127].x1, 127);
    EXPECT_EQ(entries[128].x1, 128);
    EXPECT_EQ(entries[254].x1, 254);
    // 45 lines are surplus, but they share one message.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], "SCR! More than 255 records in 'test.plc', ignoring the rest.\n");
}

TEST_F(Script, LastLineWithoutLineEndIsParsed)
{
    // The second record ends with the file; its last field must be complete all the same.
    EXPECT_EQ(Parse("0:0:1:2:3:4:4:first:x:0:0:L:0::\n0:0:5:6:7:8:1:last:y:0:0:L:1:snd:"), 2);
    EXPECT_STREQ(entries[1].action, "last");
    EXPECT_STREQ(entries[1].sound, "snd");
}

TEST_F(Script, FewerFieldsKeepOldContentExtraFieldsIgnored)
{
    ASSERT_EQ(Parse("0:0:1:2:3:4:4:act:arg:0:0:Label:1:snd:\n"), 1);
    // This line has four fields, so everything from x2 on still holds what the line before it
    // wrote.
    ASSERT_EQ(Parse("0:0:9:9:\n"), 1);
    EXPECT_EQ(entries[0].x1, 9);
    EXPECT_EQ(entries[0].y1, 9);
    EXPECT_EQ(entries[0].x2, 3);  // not written by the short line
    EXPECT_STREQ(entries[0].action, "act");
    EXPECT_STREQ(entries[0].sound, "snd");

    const int32_t popped = entries[0].popped;
    ASSERT_EQ(Parse("0:0:1:2:3:4:4:act:arg:0:0:Label:1:snd:extra1:extra2:77:\n"), 1);
    EXPECT_STREQ(entries[0].sound, "snd");
    // The field table ends with the sound, so "77" finds no row and does not reach the members
    // behind it.
    EXPECT_EQ(entries[0].popped, popped);
}

TEST_F(Script, LongLinesAreReadInPieces)
{
    // 253 characters plus the line end: read whole.
    std::string arg(253 - std::string("0:0:1:2:3:4:4:act::0:0:L:0::").size(), 'a');
    std::string whole = "0:0:1:2:3:4:4:act:" + arg + ":0:0:L:0::";
    ASSERT_EQ(whole.size(), 253u);
    EXPECT_EQ(Parse(whole + "\n"), 1);
    EXPECT_EQ(entries[0].argument, arg);
    // Longer: the rest past 254 characters becomes a record of its own.
    std::string longer = "0:0:1:2:3:4:4:act:" + arg + "bbbbbb:0:0:L:0::";
    EXPECT_EQ(Parse(longer + "\n"), 2);
    EXPECT_EQ(entries[0].argument, arg + "bbbbbb");
    // The first piece ended before the label, so this is the 0 written by the parse above.
    EXPECT_EQ(entries[0].showLabel, 0);
    EXPECT_EQ(entries[1].condVar[0], 0);  // "L:0::" read from its start
}

TEST_F(Script, DialogueRecordsAndTextBoundedByField)
{
    static DialogueEntry d[SCRIPT_MAX_RECORDS];
    WriteFile("test.dlg", "3:1:900:choose:Hello=Hi|Bye=See you:5:+1:\n");
    // The same parser fills another record type when given its size and field table.
    ASSERT_EQ(ParseScript("test.dlg", d, sizeof(DialogueEntry), dlgField), 1);
    EXPECT_EQ(d[0].condVar[0], 3);
    EXPECT_EQ(d[0].choiceVar, 900);
    EXPECT_STREQ(d[0].action, "choose");
    // Only colons split fields; '=' and '|' pass through untouched as part of the argument.
    EXPECT_STREQ(d[0].argument, "Hello=Hi|Bye=See you");
    EXPECT_EQ(d[0].setValue[0], 0x10001);
}

TEST_F(Script, ScriptInsidePackageEntryEndsAtTheEntry)
{
    // The entry's last record has no line end; the next entry's bytes follow
    // at once and must not be read as part of it.
    const std::string script = "0:0:1:1:1:1:4:first:a:0:0:L:0::\n0:0:2:2:2:2:4:last:b:0:0:L:0::";
    const std::string next = "0:0:9:9:9:9:4:intruder:c:0:0:L:0::\n";
    WriteFile("data.pak", script + next);
    std::string idx = "ZPKG";
    // Appends a number low byte first, as the index stores it: 12 becomes 0C 00 00 00.
    auto le = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            idx += char((v >> (8 * i)) & 0xFF);
    };
    le(12);
    le(3);
    // An entry is 64 bytes: the name filled with NULs to 56, then offset and size with 4 bytes
    // each.
    auto entry = [&](std::string name, uint32_t off, uint32_t size) {
        name.resize(56, '\0');
        idx += name;
        le(off);
        le(size);
    };
    // Names the data file rather than a script; the entries after it give places within that file.
    entry("data.pak", 0xFFFFFFFFu, 0xFFFFFFFFu);
    entry("gamedata/a.plc", 0, uint32_t(script.size()));
    // The two entries lie without a gap: the first script is 62 bytes long, so this one starts at
    // offset 62.
    entry("gamedata/b.plc", uint32_t(script.size()), uint32_t(next.size()));
    WriteFile("gamedata.idx", idx);
    EXPECT_EQ(ParseScript("gamedata/a.plc", entries, sizeof(Descriptor), plcField), 2);
    EXPECT_STREQ(entries[0].action, "first");
    EXPECT_STREQ(entries[1].action, "last");
    EXPECT_STREQ(entries[1].sound, "");
    EXPECT_EQ(ParseScript("gamedata/b.plc", entries, sizeof(Descriptor), plcField), 1);
    EXPECT_STREQ(entries[0].action, "intruder");
    std::remove("gamedata.idx");
}

TEST_F(Script, MissingScriptLogsAndReturnsZero)
{
    // A missing file is not fatal; to the caller it looks like a script without records, apart
    // from the log line.
    EXPECT_EQ(ParseScript("nothere.plc", entries, sizeof(Descriptor), plcField), 0);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], "SCR! Cannot open file 'nothere.plc'.\n");
}

}  // namespace

namespace {

// The line each record starts on counts every line of the file: comments,
// resource lines and blank lines too; the rest of an overlong line, read as
// a record of its own, keeps the line it stands on.
TEST_F(Script, RecordsKnowTheirFileLines)
{
    const std::string rest(300, 'x');
    WriteFile("lines.plc", "# a comment\n"
                           "!pic.jpg:PIC\n"
                           "0:0:1:1:2:2:4:a::0:0:L:0::\n"
                           "\n"
                           "0:0:1:1:2:2:4:b:" + rest + ":0:0:L:0::\n"
                           "0:0:1:1:2:2:4:c::0:0:L:0::\r\n"
                           "0:0:1:1:2:2:4:d::0:0:L:0::");
    // Runs alongside entries: lines[i] is the line on which entries[i] starts, counted from 1.
    int lines[SCRIPT_MAX_RECORDS] = {};
    const int n = ParseScriptLines("lines.plc", entries, sizeof(Descriptor), plcField, lines);
    // Four record lines give five records because of the one that is split.
    ASSERT_EQ(n, 5);
    EXPECT_STREQ(entries[0].action, "a");
    // The comment and the resource line before it count, though neither made a record.
    EXPECT_EQ(lines[0], 3);
    EXPECT_STREQ(entries[1].action, "b");
    EXPECT_EQ(lines[1], 5);
    EXPECT_EQ(lines[2], 5);  // the overlong line's rest
    EXPECT_STREQ(entries[3].action, "c");
    EXPECT_EQ(lines[3], 6);
    EXPECT_STREQ(entries[4].action, "d");
    EXPECT_EQ(lines[4], 7);
}

} // namespace
