/*
 * Checks the notebook file, a row of notes that each start with an [NBENTRY] title line.
 * NoteBook_SaveEntry adds a note for -1 and replaces the text of note n otherwise, counting from
 * 0; it builds the new file in nbtemp.tmp and then renames it over notebook.tmp. NoteBook_GetNum
 * and NoteBook_GetEntry read the result back. Many tests compare the whole file, because a save
 * must leave the other notes unchanged to the byte.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/notestore.h"
#include "support/core_support.h"

namespace {

using core_test::WriteFile;
using core_test::ReadFile;
using core_test::Lines;

// Saves lines as note n; the result of NoteBook_SaveEntry.
int Save(int n, const std::vector<std::string>& lines)
{
    // The text is made and freed here, so the note has to be complete on disk when
    // NoteBook_SaveEntry returns.
    TextFile t = Lines(lines);
    int r = NoteBook_SaveEntry(n, t);
    FreeTextFile(t);
    return r;
}

// Reads note n as strings. A note that cannot be read gives the single row "<null>", which keeps
// it apart from a note without lines, an empty vector. The title is passed on only when a note was
// found.
std::vector<std::string> Entry(int n, std::string* title = nullptr)
{
    char t[NOTEBOOK_TITLE] = "unset";
    int count = -1;
    TextFile text = NoteBook_GetEntry(n, t, &count);
    std::vector<std::string> out;
    if (!text)
        return {"<null>"};
    for (int i = 0; i < count; i++)
        out.emplace_back(text[i]);
    FreeTextFile(text);
    if (title)
        *title = t;
    return out;
}

// Two notes share a title, so a note can be told only by its number. The blank line in the middle
// one belongs to its text.
const char* kThree =
    "[NBENTRY]Current Data\n"
    "first a\n"
    "first b\n"
    "[NBENTRY]Current Data\n"
    "middle a\n"
    "\n"
    "middle c\n"
    "[NBENTRY]Other title\n"
    "last a\n";

class NoteBookFile : public ::testing::Test {
protected:
    core_test::ScratchDir scratch;
};

TEST_F(NoteBookFile, CountAndReadNotes)
{
    EXPECT_EQ(NoteBook_GetNum(), 0);
    WriteFile("notebook.tmp", kThree);
    EXPECT_EQ(NoteBook_GetNum(), 3);
    std::string title;
    EXPECT_EQ(Entry(1, &title), (std::vector<std::string>{"middle a", "", "middle c"}));
    EXPECT_EQ(title, "Current Data");
    EXPECT_EQ(Entry(2, &title), (std::vector<std::string>{"last a"}));
    EXPECT_EQ(title, "Other title");

    core_test::LogCapture log;
    EXPECT_EQ(Entry(3), (std::vector<std::string>{"<null>"}));
    EXPECT_TRUE(log.Has("NBK! Entry 3 not found\n"));
}

TEST_F(NoteBookFile, MissingFileIsLoggedOnRead)
{
    core_test::LogCapture log;
    EXPECT_EQ(Entry(0), (std::vector<std::string>{"<null>"}));
    EXPECT_TRUE(log.Has("NBK! Cannot open notebook.tmp\n"));
}

TEST_F(NoteBookFile, LongTitleIsCutToItsBuffer)
{
    WriteFile("notebook.tmp", "[NBENTRY]" + std::string(100, 'T') + "\ntext\n");
    std::string title;
    // The rest of the long title line must be skipped, or the T's beyond the buffer would turn up
    // as the first line of text.
    EXPECT_EQ(Entry(0, &title), (std::vector<std::string>{"text"}));
    EXPECT_EQ(title, std::string(NOTEBOOK_TITLE - 1, 'T'));
}

TEST_F(NoteBookFile, AddingToAMissingNotebookCreatesIt)
{
    // Lines from a text file keep their line ends, and its blank lines at
    // the end are lines of the note; only empty lines (the editor's unused
    // ones) at the end go.
    TextFile file = Lines({"Arrived at dusk.\n", "Find the tower.\n", "\n", "\n"});  // as a text file loads
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(NoteBook_SaveEntry(-1, file), 1);
    FreeTextFile(file);
    const std::string first = "[NBENTRY]Current Data\nArrived at dusk.\nFind the tower.\n\n\n";
    EXPECT_EQ(ReadFile("notebook.tmp"), first);
    EXPECT_EQ(Entry(0), (std::vector<std::string>{"Arrived at dusk.", "Find the tower.", "", ""}));
    // Nothing is left after the empty lines are dropped, but the title line is still written: the
    // note counts and reads back as no lines, not as "<null>".
    EXPECT_EQ(Save(-1, {"", "", ""}), 1);
    EXPECT_EQ(ReadFile("notebook.tmp"), first + "[NBENTRY]Current Data\n");
    EXPECT_EQ(NoteBook_GetNum(), 2);
    EXPECT_EQ(Entry(1), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists("nbtemp.tmp"));
}

TEST_F(NoteBookFile, EditingTheLastNoteReplacesOnlyItsText)
{
    WriteFile("notebook.tmp", kThree);
    // The empty line between two texts stays as a blank line, and the two at the end go. The title
    // line is kept from the old note.
    EXPECT_EQ(Save(2, {"new last", "", "more", "", ""}), 1);
    std::string expect = kThree;
    expect = expect.substr(0, expect.find("last a\n")) + "new last\n\nmore\n";
    EXPECT_EQ(ReadFile("notebook.tmp"), expect);
}

TEST_F(NoteBookFile, EditingAMiddleNoteKeepsTheOthersByteForByte)
{
    // The following note has a line longer than a read piece and a last line
    // without line end: both survive unchanged.
    std::string tail = "[NBENTRY]Other title\n" + std::string(600, 'L') + "\nno end";
    WriteFile("notebook.tmp", std::string(kThree).substr(0, std::string(kThree).find("[NBENTRY]Other")) + tail);
    EXPECT_EQ(Save(1, {"replaced"}), 1);
    EXPECT_EQ(ReadFile("notebook.tmp"),
              "[NBENTRY]Current Data\nfirst a\nfirst b\n[NBENTRY]Current Data\nreplaced\n" + tail);
    // Saving no lines empties note 0 but does not remove it, so the notes after it keep their
    // numbers.
    EXPECT_EQ(Save(0, {}), 1);
    EXPECT_EQ(ReadFile("notebook.tmp"),
              "[NBENTRY]Current Data\n[NBENTRY]Current Data\nreplaced\n" + tail);
}

TEST_F(NoteBookFile, SaveForAMissingNoteIsRefused)
{
    WriteFile("notebook.tmp", kThree);
    core_test::LogCapture log;
    // The file has notes 0 to 2, so 3 is one past the end. Of the negative numbers -1 alone means
    // a new note; -2 is refused.
    EXPECT_EQ(Save(3, {"glued"}), 0);
    EXPECT_EQ(Save(-2, {"glued"}), 0);
    EXPECT_TRUE(log.Has("NBK! Entry 3 not found\n"));
    EXPECT_EQ(ReadFile("notebook.tmp"), kThree);
    EXPECT_FALSE(std::filesystem::exists("nbtemp.tmp"));
}

TEST_F(NoteBookFile, NewNoteAfterAnUnendedLastLineStartsOnItsOwnLine)
{
    WriteFile("notebook.tmp", "[NBENTRY]Current Data\nno end");
    EXPECT_EQ(Save(-1, {"next"}), 1);
    // The old text gets a line end first. Without it the new mark would stand in the middle of a
    // line, after "no end", and not start a note.
    EXPECT_EQ(ReadFile("notebook.tmp"), "[NBENTRY]Current Data\nno end\n[NBENTRY]Current Data\nnext\n");
}

// The notebook is replaced by a rename, never deleted first: when the
// temporary file cannot be made, the old notebook is still there.
TEST_F(NoteBookFile, UnwritableTemporaryKeepsTheNotebook)
{
    WriteFile("notebook.tmp", kThree);
    // A directory of that name keeps the temporary file from being opened for writing.
    std::filesystem::create_directory("nbtemp.tmp");
    core_test::LogCapture log;
    EXPECT_EQ(Save(-1, {"lost?"}), 0);
    EXPECT_TRUE(log.Has("NBK! Cannot open nbtemp.tmp\n"));
    EXPECT_EQ(ReadFile("notebook.tmp"), kThree);
}

// Copying is byte exact: zero bytes in an outside-edited notebook survive.
TEST_F(NoteBookFile, ZeroBytesInOtherNotesSurviveARewrite)
{
    // The length is given because the string would otherwise end at the first zero byte: 22 for
    // the title line, 8 for "bin", the zero and "ary" with its line end, 13 for the second title
    // line and 4 for "old", 47 in all.
    std::string old = std::string("[NBENTRY]Current Data\nbin\0ary\n[NBENTRY]x\0y\nold\n", 47);
    WriteFile("notebook.tmp", old);
    EXPECT_EQ(Save(-1, {"new"}), 1);
    EXPECT_EQ(ReadFile("notebook.tmp"), old + "[NBENTRY]Current Data\nnew\n");
    EXPECT_EQ(Save(0, {"first"}), 1);
    // 30 is where the second note begins, after the 22 bytes of the first title line and the 8 of
    // its text.
    EXPECT_EQ(ReadFile("notebook.tmp"), "[NBENTRY]Current Data\nfirst\n" + old.substr(30) + "[NBENTRY]Current Data\nnew\n");
}

TEST_F(NoteBookFile, OnlyTheFirst255LinesAreStored)
{
    std::vector<std::string> many;
    for (int i = 0; i < 300; i++)
        many.push_back("l" + std::to_string(i));
    // Of l0 to l299 the first 255 are kept, up to l254; the rest is dropped and the save still
    // returns 1.
    EXPECT_EQ(Save(-1, many), 1);
    std::vector<std::string> back = Entry(0);
    ASSERT_EQ(back.size(), 255u);
    EXPECT_EQ(back.back(), "l254");
}

} // namespace
